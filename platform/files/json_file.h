// Settings files: JSON read whole, written whole and replaced atomically.
//
// A write goes to a temporary file in the same folder, is flushed to disk and
// renamed over the old file, so readers see the old or the new content and
// never a part. Writers and read-modify-write updates hold an advisory lock
// (flock) on the file, so two processes that update one file never lose each
// other's changes.
#pragma once

#include "platform/files/fd_io.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace platform {

// Reads PATH whole and parses it. Nothing when the file is missing, empty,
// unreadable or not JSON (or, with Links::Refuse, a symbolic link); *ERROR
// then says which.
std::optional<nlohmann::json> readJsonFile(const std::string& path, std::string* error = nullptr,
                                           Links links = Links::Follow);

// VALUE as the files hold it: pretty-printed with two-space indents and a
// final newline; text that is not valid UTF-8 is replaced, never thrown on.
std::string jsonFileText(const nlohmann::json& value);

// VALUE on one line with no spaces, as messages carry it; text that is not
// valid UTF-8 is replaced, never thrown on.
std::string compactJsonText(const nlohmann::json& value);

// Replaces PATH with VALUE (jsonFileText), holding the file's lock. The file
// keeps its permission bits; a new one gets 0666 less the umask. With MODE,
// the written file (and one the lock makes) gets MODE instead. The folder
// must exist. False with *ERROR set on failure; the old file then stays.
bool writeJsonFile(const std::string& path, const nlohmann::json& value, std::string* error = nullptr,
                   std::optional<unsigned> mode = std::nullopt, Links links = Links::Follow);

// Replaces PATH with TEXT as writeJsonFile replaces it with a value (same
// lock, modes and failures).
bool writeTextFile(const std::string& path, const std::string& text, std::string* error = nullptr,
                   std::optional<unsigned> mode = std::nullopt);

// Read-modify-write under the file's lock: CHANGE gets the current content
// (null when the file is missing, empty or not JSON) and returns true to have
// it written back, false to leave the file as it is. False with *ERROR set
// when the file cannot be locked or written; true otherwise.
// MODE as for writeJsonFile. With Links::Refuse a symbolic link at PATH is
// neither read nor locked: the update fails (errno ELOOP in *ERROR).
// Temporary files of the writer's own pattern (".<name>.XXXXXX") that a
// crashed writer left beside PATH are removed under the lock.
bool updateJsonFile(const std::string& path, const std::function<bool(nlohmann::json&)>& change,
                    std::string* error = nullptr, std::optional<unsigned> mode = std::nullopt,
                    Links links = Links::Follow);

// A file an updater has read or written and keeps a copy of: held open, so
// that while it is known no other file can take its device and inode, with
// its size and change and modification times as they were then.
class KnownFile {
public:
    KnownFile() = default;
    KnownFile(const KnownFile&) = delete;
    KnownFile& operator=(const KnownFile&) = delete;
    ~KnownFile() { forget(); }
    // Whether FD (open on the locked file) is the known file, unchanged since.
    bool matches(int fd) const;
    // Knows the file that FD is open on (and owns FD); forgets it when FD cannot be examined.
    void take(int fd);
    void forget();
    bool known() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    struct Stamp {
        unsigned long long device = 0, inode = 0;
        long long size = 0, changeSec = 0, changeNsec = 0, modifySec = 0, modifyNsec = 0;
        bool operator==(const Stamp&) const = default;
    } stamp_;
    static bool stampOf(int fd, Stamp& stamp);
};

// updateJsonFile for a caller that keeps its own copy of what it read or
// wrote last: when the locked file is still KNOWN, it is not read and CHANGE
// gets null content with UNCHANGED true (the caller's copy is the content);
// otherwise CHANGE gets the content as updateJsonFile's does, UNCHANGED
// false. CHANGE returns the value to write (CONTENT or one of the caller's
// own, which is not copied), or null to leave the file as it is. On return
// KNOWN is the file as read or as written; it is forgotten when the update
// failed or left no file. A caller whose copy does not follow the file
// forgets it itself.
bool updateKnownJsonFile(const std::string& path,
                         const std::function<const nlohmann::json*(nlohmann::json& content, bool unchanged)>& change,
                         KnownFile& known, std::string* error = nullptr, std::optional<unsigned> mode = std::nullopt,
                         Links links = Links::Follow);

// The same for a text file: CHANGE gets the current text ("" when the file is
// missing) and returns true to have it written back as it then stands.
bool updateTextFile(const std::string& path, const std::function<bool(std::string&)>& change,
                    std::string* error = nullptr);

}  // namespace platform
