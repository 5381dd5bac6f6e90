/*
 * Supplies the constant settings that shape one shared log writer into four variants, and builds
 * the writers for three of them. A macro expanded in each program's namespace defines five level
 * flags, a writer holding the addresses of those flags, and a path setter. Each namespace
 * therefore has its own flags, log path and rotation settings. A writer keeps a reference to its
 * form, so a form must outlive it; these last as long as the process.
 */
#include "platform/logwriter/program_forms.h"

namespace platform::logwriter {

// The fixed count means that after setCompressFiles(3) rotation still keeps 01.zip to 10.zip.
// maxValueLength is not named, so it stays 0 and nothing is cut.
const LogForm kFernlinkForm{.name = "Fernlink",
                            .archivePrefix = "",
                            .naming = ArchiveNaming::Shifted,
                            .timeOfDayStamp = false,
                            .appendOnly = false,
                            .fixedArchiveCount = true,
                            .serviceReport = true,
                            .reportSkipsDsStore = true,
                            .maxPathLength = 0};

const LogForm kQuillonForm{.name = "Quillon",
                           .archivePrefix = "Quillon-",
                           .naming = ArchiveNaming::Shifted,
                           .timeOfDayStamp = false,
                           .appendOnly = false,
                           .fixedArchiveCount = true,
                           .serviceReport = true,
                           .reportSkipsDsStore = false,
                           .maxPathLength = 0};

// With an archive count of 3 and d-01.zip and d-03.zip present, d.log goes to the free d-02.zip;
// once all three exist, the oldest gives way.
const LogForm kUtilityDaemonForm{.name = "Corvane Utility Daemon",
                                 .archivePrefix = "",
                                 .naming = ArchiveNaming::FirstFreeOrOldest,
                                 .timeOfDayStamp = false,
                                 .appendOnly = false,
                                 .fixedArchiveCount = false,
                                 .serviceReport = false,
                                 .reportSkipsDsStore = false,
                                 .maxPathLength = 0};

// A path of 511 bytes is taken; one of 512 sets no path.
const LogForm kJobHostForm{.name = "corvaneutil_bgpmain",
                           .archivePrefix = "",
                           .naming = ArchiveNaming::Shifted,
                           .timeOfDayStamp = true,
                           .appendOnly = true,
                           .fixedArchiveCount = false,
                           .serviceReport = false,
                           .reportSkipsDsStore = false,
                           .maxPathLength = 511,
                           // It never rotates: job files and requests print cut.
                           .maxValueLength = 1024};

}  // namespace platform::logwriter

// The writer gets the flags' addresses, not their values, so a program can switch a level while
// running. The local static is built once, on the first logWriter() call, even when threads race
// to it. A null path becomes "" because a string_view must not be made from a null pointer.
#define CORVANE_PROGRAM_LOG_DEFINITIONS(form)                                                                \
    unsigned char iLog_enable_debug = 1, iLog_enable_info = 1, iLog_enable_warning = 1, iLog_enable_error = 1, \
                  iLog_enable_critical = 1;                                                                  \
    ::platform::logwriter::LogWriter& logWriter() {                                                          \
        /* Never destroyed: objects torn down at exit may still log. */                                     \
        static auto* writer = new ::platform::logwriter::LogWriter(                                          \
            form, {&iLog_enable_debug, &iLog_enable_info, &iLog_enable_warning, &iLog_enable_error,           \
                   &iLog_enable_critical});                                                                  \
        return *writer;                                                                                      \
    }                                                                                                        \
    void setLogPath(const char* path) { logWriter().setLogPath(path ? path : ""); }

namespace quillon {
CORVANE_PROGRAM_LOG_DEFINITIONS(::platform::logwriter::kQuillonForm)
}
namespace utilitydaemon {
CORVANE_PROGRAM_LOG_DEFINITIONS(::platform::logwriter::kUtilityDaemonForm)
}
namespace bgpmain {
CORVANE_PROGRAM_LOG_DEFINITIONS(::platform::logwriter::kJobHostForm)
}
