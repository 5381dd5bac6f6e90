#include "platform/logwriter/log_writer.h"

#include "platform/dictionary/description.h"
#include "platform/dictionary/json_text.h"
#include "platform/files/fd_io.h"
#include "platform/files/file_lock.h"
#include "platform/logwriter/zip_archive.h"
#include "platform/system_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace platform::logwriter {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBuiltInArchivePassword = "Cv7#qL2x";
// Logs, archives and reports carry what users did: for their owner only.
constexpr mode_t kLogFileMode = 0600;

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool readWhole(int fd, std::string& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    out.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Holds the advisory lock of the log file while a line is appended and while
// the file is archived, so no writer of another process (or of another copy
// of this module in this one) appends between the archive's read and the
// emptying of the file, two never archive one file at once, and a torn line
// is cut back before anyone appends behind it.
class FlockGuard {
public:
    explicit FlockGuard(int fd, int mode = LOCK_EX) : fd_(fd) { lockFile(fd_, mode); }
    ~FlockGuard() { unlockFile(fd_); }
    FlockGuard(const FlockGuard&) = delete;
    FlockGuard& operator=(const FlockGuard&) = delete;

private:
    int fd_;
};

// One lock for every writer of this copy of the module: log writes of one
// process run one at a time, also when two writers share one file.
std::recursive_mutex& processLogMutex() {
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

// Rewrites the JSON file at PATH without its secret members; false when it
// is not JSON (or cannot be rewritten), and it is then removed.
bool stripSecrets(const std::string& path) {
    auto text = readWholeFile(path, Links::Refuse);
    nlohmann::json value = text ? parseJson(*text) : nlohmann::json(nlohmann::json::value_t::discarded);
    bool ok = !value.is_discarded();
    if (ok) {
        const std::string stripped = withoutSecrets(value).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        ok = fd >= 0 && writeAll(fd, stripped);
        if (fd >= 0) ok = ::close(fd) == 0 && ok;
    }
    if (!ok) ::unlink(path.c_str());
    return ok;
}

std::optional<std::chrono::system_clock::time_point> fileCreationTime(const std::string& path) {
    struct statx stx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &stx) != 0) return std::nullopt;
    const statx_timestamp& t = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime : stx.stx_mtime;
    return std::chrono::system_clock::time_point{} + std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

std::string defaultArchivePassword() {
    const char* setting = std::getenv("CORVANE_LOG_ARCHIVE_PASSWORD");
    return setting && *setting ? setting : kBuiltInArchivePassword;
}

LogWriter::LogWriter(const LogForm& form, LevelFlags flags, Clock& clock)
    : form_(form),
      flags_(flags),
      clock_(clock),
      mutex_(processLogMutex()),
      password_(defaultArchivePassword()),
      creationTime_(fileCreationTime) {}

LogWriter::~LogWriter() {
    if (fd_ >= 0) ::close(fd_);
    if (dateFormat_) udat_close(static_cast<UDateFormat*>(dateFormat_));
}

void LogWriter::setLogPath(std::string_view path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    path_ = (form_.maxPathLength && path.size() > form_.maxPathLength) ? std::string() : std::string(path);
    retryAtSize_ = 0;
    nextCheck_.reset();
    if (!form_.appendOnly) defaultSetting();
}

void LogWriter::defaultSetting() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    maxSize_ = kDefaultMaxLogSize;
    archiveCount_ = kDefaultArchiveCount;
    password_ = defaultArchivePassword();
}

void LogWriter::setGroupPath(std::string_view path) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    groupPath_ = path;
}

void LogWriter::setCompressFiles(int count) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    archiveCount_ = count;
}

void LogWriter::setLogFileSize(std::uint64_t bytes) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    maxSize_ = bytes;
    retryAtSize_ = 0;
}

void LogWriter::setPassword(std::string_view password) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    password_ = password;
}

std::string LogWriter::logPath() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return path_;
}

std::string LogWriter::groupPath() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return groupPath_;
}

bool LogWriter::archiving() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return archiving_;
}

void LogWriter::setCreationTimeReader(CreationTimeReader reader) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    creationTime_ = reader ? std::move(reader) : CreationTimeReader(fileCreationTime);
}

const std::string& LogWriter::stamp() {
    auto now = clock_.wallNow();
    std::int64_t second = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    if (second == stampSecond_) return stampText_;
    stampSecond_ = second;
    std::time_t t = static_cast<std::time_t>(second);
    std::tm local {};
    ::localtime_r(&t, &local);
    char buf[64];
    if (form_.timeOfDayStamp) {
        std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
        return stampText_ = buf;
    }
    // The short date and medium time of the user's locale.
    UErrorCode status = U_ZERO_ERROR;
    if (!dateFormat_)
        dateFormat_ = udat_open(UDAT_MEDIUM, UDAT_SHORT, nullptr, nullptr, -1, nullptr, -1, &status);
    if (dateFormat_) {
        status = U_ZERO_ERROR;
        UChar text[64];
        int32_t n = udat_format(static_cast<UDateFormat*>(dateFormat_), static_cast<UDate>(second) * 1000.0, text, 64,
                                nullptr, &status);
        int32_t length = 0;
        if (U_SUCCESS(status)) u_strToUTF8(buf, sizeof buf, &length, text, n, &status);
        if (U_SUCCESS(status) && length < static_cast<int32_t>(sizeof buf)) return stampText_.assign(buf, length);
    }
    std::strftime(buf, sizeof buf, "%m/%d/%y, %H:%M:%S", &local);
    return stampText_ = buf;
}

int LogWriter::logDescriptor(bool create) {
    // The path is looked at again every second (every line for the
    // append-only form), so a log file that was removed or replaced is
    // followed without a file-system call per line. A symbolic link at the
    // path is never followed: nothing is written through it.
    const auto now = clock_.now();
    if (fd_ >= 0 && !form_.appendOnly && nextCheck_ && now < *nextCheck_) return fd_;
    nextCheck_ = now + std::chrono::seconds(1);
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (errno != ENOENT || !create) return -1;
        fd_ = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kLogFileMode);
        // Another process made it since the look: write to theirs (a link
        // put there instead is refused by O_NOFOLLOW and the check below).
        if (fd_ < 0 && errno == EEXIST) fd_ = ::open(path_.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    } else if (!S_ISREG(st.st_mode)) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return -1;
    } else if (fd_ < 0 || st.st_dev != dev_ || st.st_ino != ino_) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = ::open(path_.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return -1;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return fd_;
}

void LogWriter::tell(int level, const char* file, int line, const char* function, std::string_view format,
                     const LogArg* args, size_t count) noexcept {
    // Callers may log between a failing call and their look at errno.
    struct ErrnoKeeper {
        int saved = errno;
        ~ErrnoKeeper() { errno = saved; }
    } keepErrno;
    try {
        const bool on = checkLevel(level, flags_);
        std::string body;
        if (on) {
            body += '[';
            body += baseFileName(file ? file : "");
            body += "][";
            body += std::to_string(line);
            body += "][";
            body += baseFunctionName(function ? function : "");
            body += "][";
            body += levelName(level);
            body += "] ";
            body += removePassword(formatMessage(format, args, count, form_.maxValueLength));
            body += '\n';
        }
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (path_.empty()) return;
        int fd = logDescriptor(!form_.appendOnly);
        if (fd < 0 || !on) return;
        std::string text;
        text.reserve(body.size() + 40);
        text += '[';
        text += stamp();
        text += "] ";
        text += body;
        bool written;
        {
            // A line reaches the file whole or not at all: what a short write
            // (a full disk) left of it is cut back, so the next line is not
            // glued to a torn one.
            // The lock is exclusive, so the file grew by our bytes alone: its
            // size before the line is found after a failure, not looked up
            // ahead of every line.
            FlockGuard appending(fd);
            size_t sent = 0;
            written = writeAll(fd, text, &sent);
            if (!written) {
                const int err = errno;
                struct stat after {};
                if (sent > 0 && ::fstat(fd, &after) == 0 && static_cast<size_t>(after.st_size) >= sent) {
                    int ignored = ::ftruncate(fd, after.st_size - static_cast<off_t>(sent));
                    (void)ignored;
                }
                if (!writeFailed_)
                    systemLog(LOG_ERR, "log " + path_ + ": a line could not be written (" + std::strerror(err) +
                                           "); lines are lost until writing works again");
            }
            writeFailed_ = !written;
        }
        if (written) size_ += text.size();
        if (!form_.appendOnly && size_ > maxSize_) rotateLocked(fd);
    } catch (...) {
        // Logging never takes its caller down.
    }
}

bool LogWriter::execeedMaxFileSize() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    struct stat st {};
    return !path_.empty() && ::stat(path_.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > maxSize_;
}

void LogWriter::checkCompressFile() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (path_.empty() || form_.appendOnly) return;
    nextCheck_.reset();
    int fd = logDescriptor(false);
    if (fd < 0) return;
    rotateLocked(fd, /*retryNow=*/true);
}

void LogWriter::rotateLocked(int fd, bool retryNow) {
    if (archiving_) return;
    // The file's own size counts: another writer may have added to it or
    // archived it since.
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    auto size = size_ = static_cast<std::uint64_t>(st.st_size);
    if (size <= maxSize_ || (size < retryAtSize_ && !retryNow)) return;
    FlockGuard fileLock(fd);
    // Another writer of the file may have archived it while we waited.
    if (::fstat(fd, &st) != 0) return;
    size = size_ = static_cast<std::uint64_t>(st.st_size);
    if (size <= maxSize_) return;
    archiving_ = true;
    // A failed archive is tried again once the file has grown a little, not
    // on every line.
    retryAtSize_ = archiveLocked(fd) ? 0 : size + std::max<std::uint64_t>(4096, maxSize_ / 16);
    archiving_ = false;
}

int LogWriter::archiveCountLocked() const {
    if (form_.fixedArchiveCount) return kDefaultArchiveCount;
    return std::max(1, archiveCount_);
}

std::string LogWriter::shiftedArchivePath(int number) const {
    fs::path folder = fs::path(path_).parent_path();
    char name[16];
    std::snprintf(name, sizeof name, "%02d.zip", number);
    return (folder.empty() ? std::string(".") : folder.string()) + "/" + std::string(form_.archivePrefix) + name;
}

std::string LogWriter::numberedArchivePath(int number) const {
    size_t slash = path_.rfind('/');
    size_t dot = path_.rfind('.');
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "-%02d.zip", number);
    return (hasExtension ? path_.substr(0, dot) : path_) + suffix;
}

std::string LogWriter::nextArchivePathLocked() {
    if (form_.naming == ArchiveNaming::Shifted) return shiftedArchivePath(1);
    const int count = archiveCountLocked();
    int oldest = 1;
    std::optional<std::chrono::seconds> oldestTime;
    for (int n = 1; n <= count; ++n) {
        std::string candidate = numberedArchivePath(n);
        if (!exists(candidate)) return candidate;
        auto created = creationTime_(candidate);
        if (!created) continue;
        auto second = std::chrono::duration_cast<std::chrono::seconds>(created->time_since_epoch());
        if (!oldestTime || second < *oldestTime) {
            oldestTime = second;
            oldest = n;
        }
    }
    return numberedArchivePath(oldest);
}

std::string LogWriter::getCompressFilePath() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Without a log file there is no archive folder: the archives of the
    // current folder are none of ours.
    if (path_.empty()) return "";
    std::string target = nextArchivePathLocked();
    if (form_.naming == ArchiveNaming::Shifted) {
        for (int n = archiveCountLocked(); n >= 2; --n) {
            std::string older = shiftedArchivePath(n - 1);
            if (!exists(older)) continue;
            std::string slot = shiftedArchivePath(n);
            ::unlink(slot.c_str());
            ::rename(older.c_str(), slot.c_str());
        }
    }
    ::unlink(target.c_str());
    return target;
}

bool LogWriter::zipFile(const std::string& archivePath) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int fd = path_.empty() ? -1 : logDescriptor(false);
    if (fd < 0) return false;
    FlockGuard fileLock(fd);
    return zipLocked(fd, archivePath);
}

bool LogWriter::zipLocked(int fd, const std::string& archivePath) {
    std::string content;
    if (!readWhole(fd, content)) return false;
    std::string entry(baseFileName(path_));
    std::string why = writeZip(archivePath, {ZipEntry{entry, "", content}}, password_);
    if (why.empty()) why = verifyZip(archivePath, entry, content, password_);
    if (why.empty()) return true;
    ::unlink(archivePath.c_str());
    systemLog(LOG_NOTICE, "log archive failed: " + why);
    return false;
}

void LogWriter::removeStalePendingLocked() {
    // "<archive>.new" and the "<archive>.new.XXXXXX" that libzip made for
    // it in the past: under the file's lock no other writer is archiving.
    std::set<std::string> pending;
    for (int n = 1; n <= archiveCountLocked(); ++n)
        pending.insert(fs::path(form_.naming == ArchiveNaming::Shifted ? shiftedArchivePath(n) : numberedArchivePath(n))
                           .filename()
                           .string() +
                       ".new");
    const fs::path folder = fs::path(path_).parent_path().empty() ? fs::path(".") : fs::path(path_).parent_path();
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const size_t dot = name.size() > 7 ? name.size() - 7 : 0;
        const bool stale = pending.count(name) ||
                           (dot > 0 && name[dot] == '.' && pending.count(name.substr(0, dot)));
        std::error_code kind;
        if (stale && it->symlink_status(kind).type() == fs::file_type::regular) ::unlink(it->path().c_str());
    }
}

bool LogWriter::archiveLocked(int fd) {
    // The archive is made beside its final place and checked before anything
    // else changes: only then do the older archives move and the log empty.
    removeStalePendingLocked();
    std::string pending = nextArchivePathLocked() + ".new";
    if (!zipLocked(fd, pending)) return false;
    std::string target = getCompressFilePath();
    if (::rename(pending.c_str(), target.c_str()) != 0) {
        ::unlink(pending.c_str());
        return false;
    }
    if (::ftruncate(fd, 0) != 0) return false;
    size_ = 0;
    return true;
}

bool LogWriter::compressFile() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int fd = path_.empty() ? -1 : logDescriptor(false);
    if (fd < 0) return false;
    FlockGuard fileLock(fd);
    archiving_ = true;
    bool ok = archiveLocked(fd);
    archiving_ = false;
    return ok;
}

std::string LogWriter::zipUtilityFolder(const std::string& archive, const std::string& base) {
    if (!form_.serviceReport) return "";
    std::string password;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        password = password_;
    }
    const std::string source = base + "utility";
    const std::string copy = base + "ServiceReport";
    systemLog(LOG_NOTICE, "compressedFile: " + archive);
    systemLog(LOG_NOTICE, "tmputilityPath: " + copy);
    std::error_code ec;
    fs::remove_all(copy, ec);
    fs::copy(source, copy, fs::copy_options::recursive, ec);
    if (ec) systemLog(LOG_NOTICE, "Error copying files: " + ec.message());
    fs::permissions(copy, fs::perms::owner_all, ec);  // the copy is the owner's alone

    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(copy, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // The exclusion is the pattern "*.DS_Store", in every folder.
        if (form_.reportSkipsDsStore && it->path().filename().string().ends_with(".DS_Store")) continue;
        // Settings files (the appliance registry among them) go in without
        // their passwords and tokens; one that cannot be read as JSON stays out.
        if (it->path().filename().string().find(".json") != std::string::npos && !stripSecrets(it->path().string()))
            continue;
        files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    std::vector<ZipEntry> entries;
    std::set<std::string> names;
    std::string listing;
    for (const std::string& file : files) {
        std::string name(baseFileName(file));
        for (long n = 2; names.count(name); ++n) name = logwriter::fileRename(baseFileName(file), n);
        names.insert(name);
        entries.push_back(ZipEntry{name, file, {}});
        listing += "  adding: " + name + "\n";
    }
    std::string result;
    if (entries.empty())
        result = "zip error: nothing to do! (" + copy + ")";
    else if (std::string why = writeZip(archive, entries, password); !why.empty())
        result = "zip error: " + why;
    else
        result = listing;
    systemLog(LOG_NOTICE, "result: " + result);
    return result;
}

std::string LogWriter::fileRename(const std::string& path, long number) {
    std::string name = logwriter::fileRename(path, number);
    if (name.empty()) {
        const LogArg args[] = {path};
        tell(3, __FILE__, __LINE__, ILOG_FUNCTION, "cannot form a numbered name from \"%@\"", args, 1);
    }
    return name;
}

void LogWriter::renameFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) < kRenameThreshold)
        return;
    for (long n = 1; n <= 100; ++n) {
        std::string candidate = fileRename(path, n);
        if (candidate.empty()) return;
        if (exists(candidate)) continue;
        if (::rename(path.c_str(), candidate.c_str()) == 0) {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
            if (fd >= 0) ::close(fd);
        }
        return;
    }
}

}  // namespace platform::logwriter
