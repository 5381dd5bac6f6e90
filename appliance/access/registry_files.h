// File access of the appliance registry and its neighbour files, on the
// platform's atomic JSON files: reading with the outcome told apart,
// owner-only writes, the locked read-modify-write that keeps a damaged file
// aside before anything new is written.
#pragma once

#include "platform/files/json_file.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fernlink {

enum class FileState {
    // No such file, or an empty one: an empty file (a write cut short by
    // another program) is no list to believe, so a reload keeps the cache
    // instead of forgetting every appliance.
    Missing,
    Unreadable,  // there, but it cannot be read (rights, a folder, a symbolic link, an I/O error)
    Damaged,     // read, but not the JSON expected
    Parsed,
    // Not read: still the file the caller's KnownFile names, so the caller's
    // own copy is its content.
    Unchanged,
};

struct FileRead {
    FileState state;
    nlohmann::json value;  // when Parsed
};

// Any JSON value. These files are never read or written through a symbolic
// link: another local user could plant one.
FileRead readSettingsFile(const std::string& path);
// A JSON array; anything else is Damaged.
FileRead readRegistryFile(const std::string& path);

// Writes VALUE whole and atomically with mode 0600, creating missing folders.
// Logs and returns false on failure, leaving PATH as it was.
bool writeSettingsFile(const std::string& path, const nlohmann::json& value);

// Read-modify-write of the registry at PATH under its advisory lock, shared by
// every process and every object of this one. CHANGE gets the file as read and
// gives the list to write, or null to leave the file alone. A damaged or
// unreadable file is kept aside ("PATH.damaged-N", logged) before the new list
// is written. True when the list was written.
// CHANGE may take the read value over (move it out); the list it gives is
// its own (not copied), and must stay until the call returns.
// With KNOWN, a file that is still the known one is not read (CHANGE gets
// FileState::Unchanged), and KNOWN is left naming the file as read or
// written (forgotten after a failure).
bool updateRegistryFile(const std::string& path,
                        const std::function<const nlohmann::json*(FileRead&)>& change,
                        platform::KnownFile* known = nullptr);

// Number of files this process has written through this module.
std::uint64_t settingsFileWrites();

}  // namespace fernlink
