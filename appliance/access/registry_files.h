// File access of the appliance registry and its neighbour files: reading
// with the outcome told apart, atomic owner-only writes, the advisory lock
// of a read-modify-write, keeping a damaged file aside, and the log lines.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace fernlink {

enum class FileState {
    Missing,     // no such file
    Unreadable,  // there, but it cannot be read (rights, a folder, an I/O error)
    Damaged,     // read, but not the JSON expected
    Parsed,
};

struct FileRead {
    FileState state;
    nlohmann::json value;  // when Parsed
};

// Any JSON value.
FileRead readSettingsFile(const std::string& path);
// A JSON array; anything else is Damaged.
FileRead readRegistryFile(const std::string& path);

// Writes VALUE pretty-printed to a temporary file beside PATH (mode 0600),
// flushes it and renames it over PATH; creates missing folders. Logs and
// returns false on failure, leaving PATH as it was.
bool writeSettingsFile(const std::string& path, const nlohmann::json& value);
// Number of files this process has written through writeSettingsFile.
std::uint64_t settingsFileWrites();

// Moves a damaged or unreadable PATH aside to the first free name
// "PATH.damaged-N" and logs where it went. False (logged) when it cannot be moved.
bool keepDamagedFile(const std::string& path);

// The advisory lock a read-modify-write of PATH holds, shared by every
// process and every object of this one.
class RegistryLock {
public:
    explicit RegistryLock(const std::string& path);
    ~RegistryLock();
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

inline constexpr int kLogDebug = 0;
inline constexpr int kLogInfo = 1;
inline constexpr int kLogWarning = 2;
inline constexpr int kLogError = 3;

void registryLog(int level, int line, const char* function, const std::string& message);
// VALUE as a log line shows it, with secret values masked.
std::string printedForLog(const nlohmann::json& value);

}  // namespace fernlink
