// Short names of the RAID level table, for the decoders that list levels.
#pragma once

#include <cstdint>

namespace tidecore::decode {

// The short name of LEVEL ("5", "1E"); "Unknown" for a code not in the table.
const char* raidLevelShortName(uint32_t level);

}  // namespace tidecore::decode
