#include "appliance/access/transport_log.h"

namespace fernlink {

// The library's log writer is not in this build yet; lines go nowhere until it is.
void transportLog(int, const char*, int, const char*, const std::string&) {}

}  // namespace fernlink
