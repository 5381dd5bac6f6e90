// Process-wide state of the USB bridge calls that other calls read.
#pragma once

#include <atomic>

namespace tidecore {

// Set to 1 by i2_mac_setNVRAM when it builds the default USB identity; a
// later shutdown or restart command then sets its byte 7.
inline std::atomic<int> usbfw_flag{0};

}  // namespace tidecore
