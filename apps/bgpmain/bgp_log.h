// The job host's one road to its log: every line of the program goes through
// BGP_LOG into the job host's own form of the log writer, with the source
// file, line and operation of the call.
#pragma once

#include "platform/logwriter/program_forms.h"

#include <string>

namespace bgpmain {

// Starts the log of this run in PATH, made empty and owner-only (0600), when
// its folder exists and PATH is no symbolic link. (The job host's log writer
// writes only into a file that exists.)
void startLog(const std::string& path);

}  // namespace bgpmain

#define BGP_LOG(level, ...) ::bgpmain::iLog_tell((level), __FILE__, __LINE__, ILOG_FUNCTION, __VA_ARGS__)

// Levels of the log writer.
#define BGP_DEBUG 0
#define BGP_ERROR 3
