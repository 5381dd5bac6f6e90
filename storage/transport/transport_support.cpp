#include "storage/transport/transport_support.h"

#include <cstdarg>

namespace tidecore {

void transportLogInfo(ErrorHandler*, const char*, ...) {}
void transportLogError(ErrorHandler*, uint32_t, const char*, ...) {}

uint32_t firmwareErrorFromSense(uint8_t status, const uint8_t* sense, uint32_t length) {
    uint32_t key = length > 2 ? sense[2] & 0x0F : 0;
    uint32_t asc = length > 12 ? sense[12] : 0;
    uint32_t ascq = length > 13 ? sense[13] : 0;
    return 0x40000000u | key << 24 | asc << 16 | ascq << 8 | status;
}

}  // namespace tidecore
