// Communication lines: the resources of the request pool. A line runs one
// request at a time through the in-band transport and writes its outcome
// into the request.
#pragma once

#include <cstdint>

#include "storage/transport/i2_request.h"
#include "storage/transport/inband_transport.h"
#include "storage/transport/request_pool.h"

namespace tidecore {

// The work a line runs.
struct CommWork {
    IbHandle* transport = nullptr;
    I2Request* request = nullptr;
};

enum CommLineState : int { kLineFree = 0, kLineReserved = 1, kLineBusy = 2 };

uint32_t icl_createCommLine(const ResourcePoolConfig& config, bool permanent, ResourceHandle* line);
uint32_t icl_destroyCommLine(ResourceHandle* line);
uint32_t icl_reserveCommLine(ResourceHandle line);
// Runs a CommWork: groups 3 and 7 complete without a device exchange; group
// 0 variant 1 is one direct pass-through of its DirectPassThroughRecord;
// everything else sends the first 16 bytes of its command, retrying a busy
// device once a second, ten tries in all. Returns 0 once the outcome is in
// the request's status, 0x402 for a null line, work or request.
uint32_t icl_assignCommLine(ResourceHandle line, void* work);
uint32_t icl_freeCommLine(ResourceHandle line);
bool icl_isCommLineFree(ResourceHandle line);
bool icl_isCommLineTimedout(ResourceHandle line, uint32_t idleSeconds);

// The line operations, for a pool's configuration.
ResourceOps commLineOps();

inline constexpr unsigned kBusyAttempts = 10;

// The most data one command moves: its transfer length is a 16-bit field.
inline constexpr uint64_t kLineTransferLimit = 0xFFFF;

// The bytes of a line's buffer for the pool's buffer size value: the value,
// bounded by what one command can carry, plus the line's own 68 bytes (an
// initialisation record may ask for any 32-bit size).
uint64_t commLineBufferBytes(uint64_t bufferSize);

}  // namespace tidecore
