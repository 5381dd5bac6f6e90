// The host ping's reading of the ping tool's output.
#pragma once

#include <cstdint>
#include <string_view>

namespace tidecore {

// The host ping's result when the address did not answer.
inline constexpr uint32_t kPingNoAnswer = 0x55;

// True when a line of OUTPUT holds "packets transmitted," followed (after
// blanks) by a received count that is not 0.
bool _isPingOk(std::string_view output);

}  // namespace tidecore
