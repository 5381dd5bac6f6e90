// The firmware command table, for the library's own use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tidecore/firmware_command.h"

namespace tidecore {

inline constexpr size_t kFirmwareCommandCount = 218;

// The row of OPCODE, or null when the library may not send it.
const FirmwareCommandInfo* findFirmwareCommand(uint16_t opcode);

// All rows, sorted by opcode.
std::span<const FirmwareCommandInfo> firmwareCommandTable();

}  // namespace tidecore
