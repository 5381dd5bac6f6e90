#include "platform/files/json_file.h"

#include "platform/dictionary/json_text.h"
#include "platform/errno_text.h"
#include "platform/files/fd_io.h"
#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

namespace platform {
namespace {

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::optional<nlohmann::json> parse(const std::string& text, const std::string& path, std::string* error) {
    if (text.empty()) {
        setError(error, path + ": empty file");
        return std::nullopt;
    }
    nlohmann::json value = platform::parseJson(text);
    if (value.is_discarded()) {
        setError(error, path + ": not JSON");
        return std::nullopt;
    }
    return value;
}

// The advisory lock of one settings file. Since writes replace the file, the
// lock is taken on the file the path names at that moment, and taken again
// when the path has moved on to a newer file meanwhile.
class FileLock {
public:
    bool acquire(const std::string& path, std::string* error, std::optional<unsigned> mode,
                 Links links = Links::Follow) {
        const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
        for (;;) {
            fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode.value_or(0666));
            created_ = fd_ >= 0;
            if (!created_ && errno == EEXIST) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | noFollow);
            if (fd_ < 0) {
                setError(error, errnoText(path, errno));
                return false;
            }
            if (!lockFile(fd_, LOCK_EX)) {
                setError(error, errnoText("lock " + path, errno));
                release();
                return false;
            }
            struct stat held {}, named {};
            if (::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
                held.st_dev == named.st_dev) {
                path_ = path;
                return true;
            }
            release();  // replaced or removed meanwhile: lock the current one
        }
    }
    ~FileLock() { release(); }
    int fd() const { return fd_; }
    // Called when nothing was written: a file that only exists because the
    // lock made it goes again.
    // True when it went.
    bool dropIfMadeForLock() {
        struct stat st {};
        if (created_ && ::fstat(fd_, &st) == 0 && st.st_size == 0) return ::unlink(path_.c_str()) == 0;
        return false;
    }

private:
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    bool created_ = false;
    std::string path_;
};

// The pattern of replaceFile's temporary files for PATH: its folder and
// the name before the six random characters.
std::pair<std::string, std::string> temporaryPattern(const std::string& path) {
    std::filesystem::path target(path);
    std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    return {folder, "." + target.filename().string() + "."};
}

// Under PATH's lock no other writer is between its mkstemp and its rename,
// so a temporary file of the pattern is one a crashed writer left (with
// whatever secrets the file held).
void removeStaleTemporaries(const std::string& path) {
    const auto [folder, prefix] = temporaryPattern(path);
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                         [](unsigned char c) { return std::isalnum(c) != 0; }))
            continue;
        std::error_code kind;
        if (it->symlink_status(kind).type() == std::filesystem::file_type::regular) ::unlink(it->path().c_str());
    }
}

// Writes TEXT to a new file and renames it over PATH. With WRITTEN, the new
// file is known there after the rename.
bool replaceFile(const std::string& path, const std::string& text, std::string* error,
                 std::optional<unsigned> wanted, KnownFile* written = nullptr) {
    const auto [folder, prefix] = temporaryPattern(path);
    std::string temp = folder + "/" + prefix + "XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, errnoText(temp, errno));
        return false;
    }
    mode_t mode;
    struct stat old {};
    if (wanted) {
        mode = static_cast<mode_t>(*wanted);
    } else if (::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = writeAll(fd, text) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int err = errno;
    if (written) {
        // Kept open past the rename, so that what is known is this file as
        // it then stands, whatever takes PATH afterwards.
        if (ok && ::rename(temp.c_str(), path.c_str()) == 0) {
            written->take(fd);
            return true;
        }
        if (ok) err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        setError(error, errnoText(path, err));
        return false;
    }
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    if (ok) err = errno;
    ::unlink(temp.c_str());
    setError(error, errnoText(path, err));
    return false;
}

}  // namespace

std::optional<nlohmann::json> readJsonFile(const std::string& path, std::string* error, Links links) {
    auto text = readWholeFile(path, links);
    if (!text) {
        setError(error, errnoText(path));
        return std::nullopt;
    }
    return parse(*text, path, error);
}

std::string jsonFileText(const nlohmann::json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string compactJsonText(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool writeJsonFile(const std::string& path, const nlohmann::json& value, std::string* error,
                   std::optional<unsigned> mode, Links links) {
    return updateJsonFile(
        path,
        [&value](nlohmann::json& content) {
            content = value;
            return true;
        },
        error, mode, links);
}

bool writeTextFile(const std::string& path, const std::string& text, std::string* error,
                   std::optional<unsigned> mode) {
    FileLock lock;
    if (!lock.acquire(path, error, mode)) return false;
    removeStaleTemporaries(path);
    return replaceFile(path, text, error, mode);
}

bool updateJsonFile(const std::string& path, const std::function<bool(nlohmann::json&)>& change,
                    std::string* error, std::optional<unsigned> mode, Links links) {
    FileLock lock;
    if (!lock.acquire(path, error, mode, links)) return false;
    removeStaleTemporaries(path);
    std::string text;
    nlohmann::json content;
    if (readToEnd(lock.fd(), text)) content = parse(text, path, nullptr).value_or(nullptr);
    if (!change(content)) {
        lock.dropIfMadeForLock();
        return true;
    }
    return replaceFile(path, jsonFileText(content), error, mode);
}

bool KnownFile::stampOf(int fd, Stamp& stamp) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    stamp = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
             static_cast<long long>(st.st_size), st.st_ctim.tv_sec, st.st_ctim.tv_nsec, st.st_mtim.tv_sec,
             st.st_mtim.tv_nsec};
    return true;
}

bool KnownFile::matches(int fd) const {
    Stamp now, held;
    return fd_ >= 0 && stampOf(fd, now) && stampOf(fd_, held) && now == stamp_ && held == stamp_;
}

void KnownFile::take(int fd) {
    forget();
    if (fd < 0) return;
    if (!stampOf(fd, stamp_)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

void KnownFile::forget() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool updateKnownJsonFile(const std::string& path,
                         const std::function<const nlohmann::json*(nlohmann::json& content, bool unchanged)>& change,
                         KnownFile& known, std::string* error, std::optional<unsigned> mode, Links links) {
    FileLock lock;
    if (!lock.acquire(path, error, mode, links)) {
        known.forget();
        return false;
    }
    removeStaleTemporaries(path);
    nlohmann::json content;
    const bool unchanged = known.matches(lock.fd());
    if (!unchanged) {
        known.forget();
        std::string text;
        if (readToEnd(lock.fd(), text)) content = parse(text, path, nullptr).value_or(nullptr);
    }
    const nlohmann::json* next = change(content, unchanged);
    if (!next) {
        if (lock.dropIfMadeForLock()) {
            known.forget();
        } else if (!unchanged) {
            // A descriptor of its own: one that shared the lock's would keep the lock.
            const int own = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0));
            known.take(own);
            if (!known.matches(lock.fd())) known.forget();
        }
        return true;
    }
    if (replaceFile(path, jsonFileText(*next), error, mode, &known)) return true;
    known.forget();
    return false;
}

bool updateTextFile(const std::string& path, const std::function<bool(std::string&)>& change,
                    std::string* error) {
    FileLock lock;
    if (!lock.acquire(path, error, std::nullopt)) return false;
    removeStaleTemporaries(path);
    std::string text;
    if (!readToEnd(lock.fd(), text)) {
        setError(error, errnoText(path, errno));
        return false;
    }
    if (!change(text)) {
        lock.dropIfMadeForLock();
        return true;
    }
    return replaceFile(path, text, error, std::nullopt);
}

}  // namespace platform
