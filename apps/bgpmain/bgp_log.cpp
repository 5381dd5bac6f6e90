#include "apps/bgpmain/bgp_log.h"

#include <cstdarg>

namespace bgpmain {

void logLine(int, const char*, int, const char*, const char*, ...) {}

}  // namespace bgpmain
