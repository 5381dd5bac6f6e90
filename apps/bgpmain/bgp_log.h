// The job host's one road to its log: every line of the program goes through
// BGP_LOG, with the source file, line and operation of the call.
#pragma once

#include <string>

namespace bgpmain {

void logLine(int level, const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Starts the log of this run in PATH (made empty), when its folder exists.
void startLog(const std::string& path);

}  // namespace bgpmain

#define BGP_LOG(level, ...) ::bgpmain::logLine((level), __FILE__, __LINE__, __func__, __VA_ARGS__)

// Levels of the log writer.
#define BGP_DEBUG 0
#define BGP_ERROR 3
