// Host LUNs matched to the logical drives of a controller by serial number.
#pragma once

#include <cstdint>

#include "tidecore/i2_host_info.h"

namespace tidecore {

// Walks the host LUN entries of LUNS (LUN_BYTES of 128-byte entries) that
// FILTER keeps; each is matched by serial text to one of the COUNT logical
// drive records of the reply LOGICAL_DRIVES (REPLY_SIZE bytes with its
// header) and, when matched, gets the drive's id at byte 14 and is appended
// to OUT from byte 64 as far as LENGTH (at least 64) holds it. The header of
// OUT then counts the entries written. 0, or the code of a failed locate.
uint32_t matchHostLuns(const uint8_t* luns, uint32_t lunBytes, const uint8_t* logicalDrives, uint32_t replySize,
                       uint32_t count, const HostLunFilter& filter, uint8_t* out, uint32_t length);

}  // namespace tidecore
