// The log writer's forms: Fernlink's, and the copies that Quillon, the utility
// daemon and the background job host carry in their own namespaces (so a
// program's copy never takes over Fernlink's calls).
//
//   Fernlink     "[date time] ..." lines; archives "<folder>/NN.zip", 01 newest,
//                10 kept; service report without "*.DS_Store" files.
//   Quillon      as Fernlink, archives "<folder>/Quillon-NN.zip"; the service
//                report keeps every file.
//   daemon       archives "<log path without extension>-NN.zip", the first
//                free number up to the archive count, else the oldest; older
//                ones are not renumbered; no service report.
//   job host     "HH:mm:ss" stamps; writes only into a log file that already
//                exists and never rotates it; log paths of at most 511 bytes;
//                a printed text or dictionary is cut after 1024 bytes.
//
// A program logs with, for example,
//
//   quillon::setLogPath(path);
//   quillon::iLog_tell(1, __FILE__, __LINE__, ILOG_FUNCTION, "port %d chosen", port);
//
// and silences a level by writing its flag (quillon::iLog_enable_debug = 0).
// The other steps are methods of its writer: quillon::logWriter().setLogFileSize(n).
#pragma once

#include "platform/logwriter/log_writer.h"

namespace platform::logwriter {

extern const LogForm kFernlinkForm;
extern const LogForm kQuillonForm;
extern const LogForm kUtilityDaemonForm;
extern const LogForm kJobHostForm;

}  // namespace platform::logwriter

// The names one program's copy of the writer has.
#define CORVANE_PROGRAM_LOG_DECLARATIONS                                                                   \
    extern unsigned char iLog_enable_debug, iLog_enable_info, iLog_enable_warning, iLog_enable_error,        \
        iLog_enable_critical;                                                                                \
    /* The program's writer, for its other steps (setLogFileSize, setPassword, ...). */                      \
    ::platform::logwriter::LogWriter& logWriter();                                                           \
    /* Sets the log file (and, except in the job host, resets the rotation settings). */                     \
    void setLogPath(const char* path);                                                                       \
    /* One line at LEVEL (0 debug, 1 info, 2 warning, 3 error, 4 critical). */                               \
    template <typename... Args>                                                                              \
    void iLog_tell(int level, const char* file, int line, const char* function, std::string_view format,    \
                   const Args&... args) {                                                                    \
        ::platform::logwriter::tellWith(logWriter(), level, file, line, function, format, args...);          \
    }

namespace quillon {
CORVANE_PROGRAM_LOG_DECLARATIONS
}
namespace utilitydaemon {
CORVANE_PROGRAM_LOG_DECLARATIONS
}
namespace bgpmain {
CORVANE_PROGRAM_LOG_DECLARATIONS
}
