#include "apps/quillon/quillon_log.h"

#include <syslog.h>

namespace quillon {

void debugLine(const char*, int, const std::string&, const std::string&) {}

void systemLogLine(const std::string& message) { ::syslog(LOG_NOTICE, "%s", message.c_str()); }

}  // namespace quillon
