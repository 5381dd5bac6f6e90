// Fernlink's log writer: levelled lines in one log file per process, password
// values withheld, rotation into numbered password-protected zip archives
// ("01.zip" newest to "10.zip" oldest, beside the log file), and the zipped
// service report.
//
//   setLogPath("/path/to/Fernlink.log");
//   iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "========== %s start, inputDict = %@ ==========",
//             "getProFWInfo", input);
//
// Nothing is written until a log path is set. Each level (0 debug, 1 info,
// 2 warning, 3 error, 4 critical; any other value counts as debug) is written
// only while its flag below is 1; write 0 to a flag to silence its level.
// Dictionaries given to %@ are printed with password, token and secret-key
// values masked. Lines of one process are written one at a time and never
// cut or mixed, also while the file is being archived. A program's own copy
// of the writer never takes over these.
#pragma once

#include "fernlink/fernlink_export.h"
#include "fernlink/log_args.h"

#include <cstdint>
#include <string>
#include <string_view>

FERNLINK_API extern unsigned char iLog_enable_debug;
FERNLINK_API extern unsigned char iLog_enable_info;
FERNLINK_API extern unsigned char iLog_enable_warning;
FERNLINK_API extern unsigned char iLog_enable_error;
FERNLINK_API extern unsigned char iLog_enable_critical;

// iLog_tell's arguments, packed; call iLog_tell.
FERNLINK_API void iLog_tellArgs(int level, const char* file, int line, const char* function, std::string_view format,
                                const platform::logwriter::LogArg* args, size_t count);

// Appends one line "[date time] [file][line][function][level] message" to
// the log file: FILE's part after its last "/", FUNCTION's short name (what
// follows its first blank up to "(" or ":"), and the message formed from
// FORMAT (printf directives and %@) and ARGS, scrubbed of password values.
// The file is created when missing and archived when it has grown past the
// size limit.
template <typename... Args>
void iLog_tell(int level, const char* file, int line, const char* function, std::string_view format,
               const Args&... args) {
    platform::logwriter::withLogArgs(
        [&](const platform::logwriter::LogArg* packed, size_t count) {
            iLog_tellArgs(level, file, line, function, format, packed, count);
        },
        args...);
}

// Sets the log file and resets the size limit (10 485 760 bytes), the archive
// count and the archive password to their defaults.
FERNLINK_API void setLogPath(const char* path);
// Resets the size limit, the archive count and the archive password only.
FERNLINK_API void defaultSetting();
// Keeps the group folder for callers; the writer does not use it.
FERNLINK_API void setGroupPath(const char* path);
// The archive count (ten archives are kept whatever it says).
FERNLINK_API void setCompressFiles(int count);
// The size past which the log file is archived.
FERNLINK_API void setLogFileSize(std::uint64_t bytes);
// The archive password ("" or null: archives without a password). The
// default is the setting CORVANE_LOG_ARCHIVE_PASSWORD, else the built-in one.
FERNLINK_API void setPassword(const char* password);

// Copies BASE + "utility" to BASE + "ServiceReport" (BASE ends in "/") and
// zips the copy into ARCHIVE under the archive password, without folder names
// and without "*.DS_Store" files. Returns the list of what was added, or
// "zip error: <why>".
FERNLINK_API std::string zipUtilityFolder(const std::string& archive, const std::string& base);

// TEXT with the values of "admin_password", "view_password" and
// "nas_password" cut out.
FERNLINK_API std::string removePassword(const std::string& text);

// The archiving steps, each safe to call on its own.
FERNLINK_API void checkCompressFile();                          // size check, then archiving
FERNLINK_API bool execeedMaxFileSize();                         // the log is larger than the limit
FERNLINK_API std::string getCompressFilePath();                 // moves 01..09 up by one, gives 01's path
FERNLINK_API bool compressFile();                               // archives the log into 01 and empties it
FERNLINK_API bool zipFile(const std::string& archivePath);     // writes and checks an archive of the log

// The parts of a line.
FERNLINK_API bool _check_level(int level);
FERNLINK_API std::string _base_level_name(int level);
FERNLINK_API std::string _base_file_name(const char* path);
FERNLINK_API std::string _base_function_name(const char* function);

// A file of at least 100 MiB moves to the first free "name(n).ext" (n = 1 to
// 100) and an empty file takes its place.
FERNLINK_API void renameFile(const std::string& path);
// PATH with "(NUMBER)" before the extension of its last component; "" (and an
// error line) when no such name can be formed.
FERNLINK_API std::string fileRename(const std::string& path, long number);
