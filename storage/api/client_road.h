// The road from the query and settings calls to the storage client and the
// communication layer: the client check, the client's logger, the cached
// controller limits, and the two senders (firmware commands and request
// groups). The calls reach everything below them through this one record,
// so the layer itself keeps no state and holds no lock.
#pragma once

#include <cstdint>

#include "tidecore/controller_caches.h"
#include "tidecore/error_handler.h"
#include "tidecore/firmware_command.h"

namespace tidecore {

struct ClientRoad {
    // 0 when the process has a storage client, else 0x1001.
    uint32_t (*checkClient)() = nullptr;
    // The client's error handler (null turns logging off).
    ErrorHandler* (*logger)() = nullptr;
    // Copies the controller's cached feature bits and firmware capabilities;
    // either output may be null (then it is skipped). The first failure.
    uint32_t (*getFbFc)(uint64_t device, uint32_t session, FeatureBits* featureBits,
                        FirmwareCapabilities* capabilities) = nullptr;
    // One firmware command: direction 1 reads DATA from the device.
    uint32_t (*sendFirmware)(uint64_t device, uint32_t session, uint8_t direction, uint32_t timeout,
                             FirmwareCommandBlock* block, void* data, uint32_t length) = nullptr;
    // One request of a request group.
    uint32_t (*sendGroup)(uint64_t device, uint32_t session, uint8_t group, uint8_t variant, uint8_t direction,
                          uint32_t timeout, void* command, void* data, uint32_t commandLength,
                          uint32_t dataLength) = nullptr;
    // True when the subsystem is reached through the USB bridge.
    bool (*viaUsbBridge)(uint64_t device) = nullptr;
};

// The road in use: the storage client's unless one was set.
const ClientRoad& clientRoad();
// Sets the road (it must outlive its use); null goes back to the client's.
void setClientRoad(const ClientRoad* road);

}  // namespace tidecore
