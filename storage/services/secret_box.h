// Secrets kept in settings files, enciphered under a key of this installation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tidecore::services {

inline constexpr std::string_view kSecretPrefix = "aes256:";

// "aes256:" and base64 of a random block and the AES-256-CBC cipher text of
// PLAIN, under the key in KEYFILE: 32 random bytes, made (owner-only, 0600)
// when the file is missing. Nothing when the key cannot be read or made.
std::optional<std::string> sealSecret(std::string_view plain, const std::string& keyFile);

// The plain text of a sealed STORED, or STORED itself when it is not sealed
// (a secret written in clear). Nothing when it does not open under the key.
std::optional<std::string> openSecret(std::string_view stored, const std::string& keyFile);

}  // namespace tidecore::services
