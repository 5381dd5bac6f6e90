/*
 * Hands lines to the platform's logs; the message is an argument to "%@", so percent signs in it
 * are not format directives.
 */
#include "apps/quillon/quillon_log.h"

#include "platform/logwriter/program_forms.h"
#include "platform/system_log.h"

#include <syslog.h>

namespace quillon {

void debugLine(const char* file, int line, const std::string& function, const std::string& message) {
    iLog_tell(0, file, line, function.c_str(), "%@", message);
}

void systemLogLine(const std::string& message) { platform::systemLog(LOG_NOTICE, message); }

}  // namespace quillon
