// Quillon's log lines, all written through one function.
#pragma once

#include <string>

namespace quillon {

// One debug line of Quillon's log file, from FILE:LINE in FUNCTION (whose
// short name the line carries: what follows its first space).
void debugLine(const char* file, int line, const std::string& function, const std::string& message);

// One line to the system log.
void systemLogLine(const std::string& message);

}  // namespace quillon

// QUILLON_DEBUG("start nginx"): the log line names the calling function.
#define QUILLON_DEBUG(message) \
    ::quillon::debugLine(__FILE__, __LINE__, std::string(" ") + __func__, (message))
