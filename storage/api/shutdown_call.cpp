// The shutdown and restart of a subsystem: refused while a flash runs, asked
// of a web-API device through its web service, of the others with a
// confirmation first.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "storage/api/client_access.h"
#include "storage/api/usb_bridge_state.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/firmware_command.h"
#include "tidecore/i2_flash.h"
#include "tidecore/i2_passthru.h"
#include "tidecore/i2_webapi.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint32_t kWorkLength = 65535;
constexpr uint16_t kOpcodeConfirm = 0x0321;
constexpr uint16_t kOpcodeShutdown = 0x030C;  // action 1
constexpr uint16_t kOpcodeRestart = 0x030B;   // action 2
constexpr uint32_t kTimeout = 60;
constexpr uint8_t kConfirmed = 0xAA;
constexpr uint8_t kFlashing = 4;
constexpr uint8_t kDualProgressBit = 0x01;  // feature byte 72: the progress word reports both controllers

uint8_t progressByte(uint64_t progress, unsigned index) { return static_cast<uint8_t>(progress >> (8 * index)); }

bool webApiProduct(uint16_t productId) { return productId >> 8 == 0x48 || productId >> 8 == 0x49; }

uint32_t shutdownDevice(uint64_t device, uint32_t session, const uint8_t* action) {
    std::unique_ptr<uint8_t[]> work(new (std::nothrow) uint8_t[kWorkLength]());
    if (!work) return I2_RC_OUT_OF_MEMORY;
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!action) return I2_RC_INVALID_PARAMETER;
    ErrorHandler* log = clientLogger();

    FeatureBits fb{};
    if (uint32_t rc = _getFbFc(device, session, &fb, nullptr)) return rc;
    uint64_t progress = 0;
    if (uint32_t rc = i2_getFlashProgress(device, session, &progress)) return rc;
    const bool flashing = progressByte(progress, 2) == kFlashing ||
                          ((fb.fb_u8FlashProgress & kDualProgressBit) && progressByte(progress, 5) == kFlashing);
    if (flashing) return I2_RC_FLASH_UPDATE_IN_PROGRESS;

    uint16_t productId = 0;
    if (uint32_t rc = readProductId(device, session, work.get(), kWorkLength, productId)) return rc;
    if (webApiProduct(productId)) {
        logInfoMsg(log, "_shutdownDevice start");
        char command[256];
        std::snprintf(command, sizeof command,
                      "curl -X POST http://127.0.0.1:8080/service/shutdown --header \"Content-Type: "
                      "application/json\" -d '{\"action\": %u}'",
                      unsigned{action[1]});
        logInfoMsg(log, "u8CurlCommand = %s", command);
        return i2_sendPassThruCurlCommand(device, session, command, reinterpret_cast<char*>(work.get()), kWorkLength);
    }

    std::memset(work.get(), 0, kWorkLength);
    FirmwareCommandBlock confirm{};
    fcb_setOpcode(&confirm, kOpcodeConfirm);
    fcb_setTransferLength(&confirm, static_cast<uint16_t>(kWorkLength));
    const uint32_t rc = clientSendFirmware(device, session, 1, kTimeout, &confirm, work.get(), kWorkLength);
    logInfoMsg(log, "[%s:%d] %s() return 0x%x, u8FwRes 0x%x", __FILE__, __LINE__, __func__, rc, work[0]);
    if (rc) return rc;
    if (work[0] != kConfirmed) return I2_RC_OPERATION_FAILED;
    if (action[1] != 1 && action[1] != 2) return I2_RC_INVALID_PARAMETER;
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, action[1] == 1 ? kOpcodeShutdown : kOpcodeRestart);
    if (usbfw_flag == 1) block.parameters[1] = 1;  // byte 7
    return clientSendFirmware(device, session, 0, kTimeout, &block, nullptr, 0);
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_shutdown(uint64_t device, uint32_t session, const uint8_t* action) {
    return cBoundary([&] { return shutdownDevice(device, session, action); });
}

}  // extern "C"
