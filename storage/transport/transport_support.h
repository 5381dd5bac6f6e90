// What the transport takes from the foundation: result codes and the log
// handler. (Kept in one place so the transport reads the same names throughout.)
#pragma once

#include <cstdint>

struct ErrorHandler;

namespace tidecore {

inline constexpr uint32_t kOk = 0x0;
inline constexpr uint32_t kNotFound = 0x100;
inline constexpr uint32_t kOutOfMemory = 0x101;
inline constexpr uint32_t kTimedOut = 0x102;
inline constexpr uint32_t kSystemError = 0x105;
inline constexpr uint32_t kNoFreeLine = 0x108;
inline constexpr uint32_t kInvalidParameter = 0x402;
inline constexpr uint32_t kAlreadyInitialized = 0x1000;
inline constexpr uint32_t kNotInitialized = 0x1001;
inline constexpr uint32_t kDeviceBusy = 0x4000;
inline constexpr uint32_t kSubsystemNotFound = 0x4008;

void transportLogInfo(ErrorHandler* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void transportLogError(ErrorHandler* logger, uint32_t code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The firmware error code of a completion with sense data.
uint32_t firmwareErrorFromSense(uint8_t status, const uint8_t* sense, uint32_t length);

}  // namespace tidecore
