#include "storage/transport/transport_log.h"

namespace tidecore {

// The error handler family is not in the library yet: until it is, the
// transport's lines go nowhere.
void transportLogInfo(ErrorHandler*, const char*, ...) {}
void transportLogError(ErrorHandler*, uint32_t, const char*, ...) {}

}  // namespace tidecore
