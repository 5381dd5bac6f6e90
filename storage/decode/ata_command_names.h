// The ATA command names by command code (sub-commands are named apart).
#pragma once

namespace tidecore::decode {

extern const char* const command_table[256];

}  // namespace tidecore::decode
