// Quillon's log lines, all written through one function.
#pragma once

#include <string>

namespace quillon {

// One debug line of Quillon's log file, from FILE:LINE in CLASS's METHOD.
void debugLine(const char* file, int line, const std::string& function, const std::string& message);

// One line to the system log.
void systemLogLine(const std::string& message);

}  // namespace quillon

// QUILLON_DEBUG("SWManager", "start nginx"): the method name is taken from the
// caller, in the "-[Class method]" shape that the log's short-name rule reads.
#define QUILLON_DEBUG(cls, message) \
    ::quillon::debugLine(__FILE__, __LINE__, std::string("-[" cls " ") + __func__ + "]", (message))
