// What the query and settings calls take from the storage client: the client
// check, its logger, the cached controller limits (_getFbFc, in
// storage_client_state.h) and the two senders of its communicator. The calls
// keep no state of their own and hold no lock.
#pragma once

#include <cstdint>

#include "storage/api/storage_client_state.h"
#include "storage/transport/i2_request.h"

namespace tidecore {

// The client's error handler; null without a client or when it has none.
ErrorHandler* clientLogger();

// icc_sendFwIoctlRequest and icc_sendI2Request on the client's communicator;
// 0x1001 without a client.
uint32_t clientSendFirmware(uint64_t device, uint32_t session, uint8_t direction, uint32_t timeout,
                            FirmwareCommandBlock* block, void* data, uint32_t length);
uint32_t clientSendGroup(uint64_t device, uint32_t session, uint8_t group, uint8_t variant, uint8_t direction,
                         uint32_t timeout, void* command, void* data, uint32_t commandLength, uint32_t dataLength);

// icc_sendFwIoctlDirectRequest: RECORD as a direct request (its own block,
// direction, reply buffer and time-out); 0x1001 without a client.
uint32_t clientSendDirect(uint64_t device, uint32_t session, DirectPassThroughRecord& record);

// The product id of DEVICE's controller (ci_ProductID of information page
// 0), read through WORK (LENGTH bytes, at least 64 + 306); the query's code.
uint32_t readProductId(uint64_t device, uint32_t session, uint8_t* work, uint32_t length, uint16_t& productId);

// True when the client reaches DEVICE through the USB bridge.
bool clientViaUsbBridge(uint64_t device);

}  // namespace tidecore
