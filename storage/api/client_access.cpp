#include "storage/api/client_access.h"

#include "storage/transport/communicator_state.h"
#include "storage/transport/inband_transport.h"
#include "tidecore/result_codes.h"

namespace tidecore {

ErrorHandler* clientLogger() { return ii2_client() ? ii2_client()->logger : nullptr; }

uint32_t clientSendFirmware(uint64_t device, uint32_t session, uint8_t direction, uint32_t timeout,
                            FirmwareCommandBlock* block, void* data, uint32_t length) {
    if (uint32_t rc = ii2_assertI2ClientInitialized()) return rc;
    return icc_sendFwIoctlRequest(ii2_client()->communicator, device, session, direction, timeout, block, data, length);
}

uint32_t clientSendGroup(uint64_t device, uint32_t session, uint8_t group, uint8_t variant, uint8_t direction,
                         uint32_t timeout, void* command, void* data, uint32_t commandLength, uint32_t dataLength) {
    if (uint32_t rc = ii2_assertI2ClientInitialized()) return rc;
    return icc_sendI2Request(ii2_client()->communicator, device, session, group, variant, direction, timeout, command,
                             data, commandLength, dataLength);
}

bool clientViaUsbBridge(uint64_t device) {
    Channel channel;
    if (!ii2_client() || resolveChannel(*ii2_client()->communicator, device, &channel)) return false;
    return ib_isUsbBridge(channel.record().transport);
}

}  // namespace tidecore
