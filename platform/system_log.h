// The system log, behind one call so tests can watch what is sent to it.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Sends TEXT to the system log at PRIORITY (syslog(3) priorities). The text
// is always passed as an argument of "%s", never as the format.
void systemLog(int priority, const std::string& text);

// Replaces the system log for this process (tests); an empty sink restores
// it. Thread-safe.
using SystemLogSink = std::function<void(int priority, const std::string& text)>;
void setSystemLogSink(SystemLogSink sink);

}  // namespace platform
