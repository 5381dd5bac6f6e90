// The log lines of the transports, in one place.
#pragma once

#include <string>

namespace fernlink {

inline constexpr int kTransportDebug = 0;
inline constexpr int kTransportError = 3;

// Writes MESSAGE at LEVEL with its source place to the library's log.
void transportLog(int level, const char* file, int line, const char* function, const std::string& message);

}  // namespace fernlink

#define FERNLINK_TRANSPORT_LOG(level, message) \
    ::fernlink::transportLog((level), __FILE__, __LINE__, __PRETTY_FUNCTION__, (message))
