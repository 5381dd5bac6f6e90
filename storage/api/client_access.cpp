#include "storage/api/client_access.h"

#include "storage/decode/c_boundary.h"
#include "storage/transport/communicator_state.h"
#include "storage/transport/inband_transport.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/result_buffer.h"
#include "tidecore/result_codes.h"

#include <cstring>

namespace tidecore {

ErrorHandler* clientLogger() {
    ClientLease client;
    return client ? client->logger : nullptr;
}

uint32_t clientSendFirmware(uint64_t device, uint32_t session, uint8_t direction, uint32_t timeout,
                            FirmwareCommandBlock* block, void* data, uint32_t length) {
    return tidecore::cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        return icc_sendFwIoctlRequest(client->communicator, device, session, direction, timeout, block, data, length);
    });
}

uint32_t clientSendGroup(uint64_t device, uint32_t session, uint8_t group, uint8_t variant, uint8_t direction,
                         uint32_t timeout, void* command, void* data, uint32_t commandLength, uint32_t dataLength) {
    return tidecore::cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        return icc_sendI2Request(client->communicator, device, session, group, variant, direction, timeout, command,
                                 data, commandLength, dataLength);
    });
}

uint32_t clientSendDirect(uint64_t device, uint32_t session, DirectPassThroughRecord& record) {
    return tidecore::cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        return icc_sendFwIoctlDirectRequest(client->communicator, device, session, record.direction, record.timeout,
                                            &record, record.reply, record.replySize);
    });
}

uint32_t readProductId(uint64_t device, uint32_t session, uint8_t* work, uint32_t length, uint16_t& productId) {
    constexpr size_t kProductIdAt = RESULT_BUFFER_HEADER_SIZE + 304;
    if (length < kProductIdAt + sizeof productId) return I2_RC_BUFFER_IS_TOO_SMALL;
    ObjectQueryRequest page0{};
    page0.oqr_u32Count = 1;
    const uint32_t rc = i2_getControllerInfo(device, session, &page0, work, length);
    if (rc == I2_RC_NO_ERROR) std::memcpy(&productId, work + kProductIdAt, sizeof productId);
    return rc;
}

bool clientViaUsbBridge(uint64_t device) {
    ClientLease client;
    Channel channel;
    if (!client || resolveChannel(*client->communicator, device, &channel)) return false;
    return ib_isUsbBridge(channel.record().transport);
}

}  // namespace tidecore
