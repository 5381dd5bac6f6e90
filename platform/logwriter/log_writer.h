// The log writer that Fernlink and every program carries, written once and
// shaped by a LogForm (each program's differences).
//
// A writer appends one line per call:
//
//   [<date and time>] [<source file>][<line>][<function>][<level>] <message>
//
// to its log file, withholds password values from it, and, when the file has
// grown past its size limit, moves it into a numbered zip archive under the
// archive password. Nothing is written until a log path is set.
//
// Writes of one process run one at a time, and a line is never cut or mixed
// with another: every writer of the process holds one lock around each write
// and rotation (two writers may share a file), each line is one append
// handed to the kernel before the call returns, and appends and archives are
// made under an advisory lock (flock) on the log file, so two processes (or
// the program's copy and Fernlink's in one process) never archive one file at
// once and no line of one is lost to the other's archive. A line that could
// not be written whole (a full disk) is cut back out of the file, and the
// failure is reported once through the system log until a line is written
// again. Log files and archives are owner-only (0600), and a symbolic link at
// a log path is never followed.
// The log file is emptied only after its archive was written and read back;
// a failed archive keeps the log and the older archives as they are.
#pragma once

#include "platform/logwriter/line_parts.h"
#include "platform/logwriter/log_args.h"
#include "platform/time/clock.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform::logwriter {

enum class ArchiveNaming {
    // "<folder>/<prefix>NN.zip", 01 the newest; older ones move up by one and
    // the one past the archive count goes.
    Shifted,
    // "<log path without extension>-NN.zip": the first free number from 1 to
    // the archive count, else the one with the oldest creation date.
    FirstFreeOrOldest,
};

struct LogForm {
    std::string_view name;           // "Fernlink", "Quillon", ...
    std::string_view archivePrefix;  // Shifted naming: "" or "Quillon-"
    ArchiveNaming naming;
    bool timeOfDayStamp;   // "HH:mm:ss" in place of the date and time
    bool appendOnly;       // writes only into an existing regular file; never creates or rotates it
    bool fixedArchiveCount;  // keeps 10 archives whatever setCompressFiles says
    bool serviceReport;    // has zipUtilityFolder
    bool reportSkipsDsStore;  // the service report leaves "*.DS_Store" files out
    size_t maxPathLength;  // longest log path accepted (0: no limit)
    size_t maxValueLength = 0;  // longest printed text or dictionary of a line, then cut (0: no limit)
};

inline constexpr std::uint64_t kDefaultMaxLogSize = 0xa00000;  // 10 485 760 bytes
inline constexpr int kDefaultArchiveCount = 10;
inline constexpr std::uint64_t kRenameThreshold = 104857600;  // renameFile: 100 MiB

// The archive password the writers start with: CORVANE_LOG_ARCHIVE_PASSWORD
// when set, else the built-in default.
std::string defaultArchivePassword();

class LogWriter {
public:
    // FLAGS must outlive the writer. The clock gives the line's time stamp.
    LogWriter(const LogForm& form, LevelFlags flags, Clock& clock = systemClock());
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    const LogForm& form() const { return form_; }

    // Sets the log file and resets the limit, archive count and password to
    // their defaults (the append-only form only stores the path). A path
    // longer than the form's limit sets no path.
    void setLogPath(std::string_view path);
    void defaultSetting();  // limit, archive count and password to their defaults
    void setGroupPath(std::string_view path);
    void setCompressFiles(int count);
    void setLogFileSize(std::uint64_t bytes);
    void setPassword(std::string_view password);
    std::string logPath() const;
    std::string groupPath() const;

    // One log call: FORMAT and ARGS make the message (only when the level is
    // on); the line goes to the log file, which is rotated when it grew past
    // the limit. Never throws and reports nothing.
    void tell(int level, const char* file, int line, const char* function, std::string_view format,
              const LogArg* args, size_t count) noexcept;

    // The steps of a rotation, each taking the writer's locks itself.
    void checkCompressFile();          // size check and archiving, unless one runs
    bool execeedMaxFileSize() const;   // the log file exists and is larger than the limit
    std::string getCompressFilePath(); // makes room and names the archive the log goes to next; "" without a log path
    bool compressFile();               // archives the log file and empties it; false when it failed
    bool zipFile(const std::string& archivePath);  // writes and checks the archive of the log file
    bool archiving() const;            // a rotation is under way

    // Zips the copy BASE + "ServiceReport" of the folder BASE + "utility"
    // (BASE ends in "/") into ARCHIVE under the password, folders left out of
    // the names (a second file of one name becomes "name(2).ext"). The copy
    // is owner-only; its JSON files lose their secret members (passwords,
    // tokens) before they are zipped, and one that is not JSON is left out. Returns
    // the list of what was added ("  adding: <name>" lines), or
    // "zip error: <why>". Forms without a service report do nothing and
    // return "".
    std::string zipUtilityFolder(const std::string& archive, const std::string& base);

    // A file of at least 100 MiB moves to the first free fileRename(path, n)
    // (n = 1 to 100) and an empty file takes its place.
    void renameFile(const std::string& path);
    // fileRename of line_parts.h; a name that cannot be built is logged at
    // error level and gives "".
    std::string fileRename(const std::string& path, long number);

    // How archives' creation dates are read (FirstFreeOrOldest naming). The
    // default reads the file's birth time, else its modification time.
    using CreationTimeReader = std::function<std::optional<std::chrono::system_clock::time_point>(const std::string&)>;
    void setCreationTimeReader(CreationTimeReader reader);

private:
    const std::string& stamp();  // the current second's, kept between lines
    // Under mutex_: the descriptor of the log file, opened or re-opened as the
    // path now names it; -1 when nothing may be written.
    int logDescriptor(bool create);
    // Under mutex_ and the file lock. After a failed archive, the writes that
    // follow try again only once the file has grown a little; RETRYNOW tries at once.
    void rotateLocked(int fd, bool retryNow = false);
    bool archiveLocked(int fd);
    void removeStalePendingLocked();
    bool zipLocked(int fd, const std::string& archivePath);
    std::string nextArchivePathLocked();
    std::string shiftedArchivePath(int number) const;
    std::string numberedArchivePath(int number) const;
    int archiveCountLocked() const;

    const LogForm& form_;
    LevelFlags flags_;
    Clock& clock_;
    std::recursive_mutex& mutex_;
    std::string path_;
    std::string groupPath_;
    std::uint64_t maxSize_ = kDefaultMaxLogSize;
    int archiveCount_ = kDefaultArchiveCount;
    std::string password_;
    bool archiving_ = false;
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::uint64_t size_ = 0;         // the log file's size as last seen plus what was written since
    std::optional<std::chrono::steady_clock::time_point> nextCheck_;  // when to look at the path again
    std::uint64_t retryAtSize_ = 0;  // after a failed archive: the size at which to try again
    bool writeFailed_ = false;       // the last line could not be written (reported once)
    CreationTimeReader creationTime_;
    // The time stamp of the current second, kept between lines.
    std::int64_t stampSecond_ = -1;
    std::string stampText_;
    void* dateFormat_ = nullptr;  // ICU's UDateFormat, made on first use
};

}  // namespace platform::logwriter

namespace platform::logwriter {

// Packs a call's arguments for LogWriter::tell.
template <typename... Args>
void tellWith(LogWriter& writer, int level, const char* file, int line, const char* function,
              std::string_view format, const Args&... args) {
    withLogArgs([&](const LogArg* packed, size_t count) { writer.tell(level, file, line, function, format, packed, count); },
                args...);
}

}  // namespace platform::logwriter
