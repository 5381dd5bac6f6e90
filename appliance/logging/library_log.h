// The library's own log writer, behind the iLog_ calls (fernlink/ilog.h).
#pragma once

#include "platform/logwriter/log_writer.h"

namespace fernlink {
// The library's writer.
platform::logwriter::LogWriter& logWriter();
// Whether LEVEL is on now.
bool checkLevel(int level);
}  // namespace fernlink
