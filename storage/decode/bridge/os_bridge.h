// What the OS bridge shares inside the library: the group folder, the
// settings files it reads, and the copy of a text cut to a caller's buffer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tidecore::bridge {

inline constexpr std::string_view kGroupIdentifier = "K4PD7XWQ2N.Quillon";

// The group folder with its final "/"; "" without a container.
std::string groupFolder();

// The group folder's "utility/tmp"; "" without a container.
std::string tempFolder();

// The settings object of the group folder's file RELATIVE; nothing when the
// file is missing or is not a JSON object.
std::optional<nlohmann::json> groupSettings(std::string_view relative);

// The value under KEY of the group folder's "utility/config/setting.json"
// (Setting.json where no setting.json lies); null when there is none.
nlohmann::json utilitySetting(std::string_view key);

// The value as the settings files print it: a text as itself, numbers bare,
// truth values as 1 and 0.
std::string settingText(const nlohmann::json& value);

// TEXT copied into DST of SIZE bytes, cut to fit and NUL-terminated (nothing
// written when SIZE is 0).
void copyCut(char* dst, size_t size, std::string_view text);

// The "app_name" setting (objcbridge_getMainAppPath); nothing when the
// file, its JSON or the key is missing.
std::optional<std::string> mainAppName();

}  // namespace tidecore::bridge
