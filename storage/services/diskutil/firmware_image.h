// The drive firmware image: its parts and the header behind them.
#pragma once

#include <cstdint>
#include <vector>

#include "tidecore/error_handler.h"

namespace tidecore::services {

// Walks the image's parts (at most three, each "PMC" with its big-endian
// length at byte 16, taking that length plus 28 bytes) and copies the
// version bytes of the 8-byte header behind them into VERSION (4 bytes): 0,
// or 0x11d when the image does not begin with a part, a part or the header
// does not lie whole within it, or no header follows the parts.
uint32_t validateDriveImage(const std::vector<uint8_t>& image, ErrorHandler* log, uint8_t* version);

}  // namespace tidecore::services
