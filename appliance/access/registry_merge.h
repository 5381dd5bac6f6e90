// The merge rules of the appliance registry, on plain (deciphered) lists.
// SubsysSetting applies them to the file under its locks; nothing here
// touches a file.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace fernlink {

using json = nlohmann::json;

// The fields kept enciphered in the file.
inline constexpr std::array<std::string_view, 3> kPasswordKeys = {"view_password", "nas_password",
                                                                  "admin_password"};

// The "wwn" text of an entry, or nothing when it is not an object with a text "wwn".
std::optional<std::string> entryWwn(const json& entry);

// A new entry of WWN with every default key.
json defaultSubsysEntry(const std::string& wwn);

// Stores ENTRY whole in LIST, where it stands: every entry of its wwn is
// replaced, or it is appended. False, with LIST unchanged, when an equal
// entry is already there (or ENTRY has no wwn).
bool storeWholeEntry(json& list, const json& entry);

// Merges ENTRY into the stored entry of its wwn over the defaults: stored
// values first, then every present given value that differs. The merged
// entry, or nothing when nothing changed (a stored entry that lacks a default
// key, or a wwn not stored yet, counts as a change).
std::optional<json> mergeSingleEntry(const json& stored, const json& entry);

// One record per wwn with its "portals" built from "ip", "linkspeed" and "nic_info".
json collectPortals(const json& records);

// Merges a discovery result: each record's default keys over its stored entry,
// stored entries not found kept at the end. The new list, or nothing when it
// would change nothing.
std::optional<json> mergeDiscovery(const json& stored, const json& records);

// STORED without the entries of WWN, or nothing when none was there.
std::optional<json> withoutEntry(const json& stored, const std::string& wwn);

}  // namespace fernlink
