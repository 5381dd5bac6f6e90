// The calls of the command pattern with steps of their own: logical drive
// initialisation with a pattern, the iSCSI session delete and the device
// interface text.
#include <cstring>
#include <memory>
#include <new>

#include "storage/api/client_access.h"
#include "storage/api/query_command.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/i2_background.h"
#include "tidecore/i2_iscsi.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr size_t kLdiPatternLengthAt = 22;
constexpr size_t kLdiPatternAt = 534;
constexpr uint16_t kOpcodeIscsiInfo = 0x0E01;
constexpr uint8_t kIscsiKindSessions = 11;
constexpr uint32_t kSessionListLength = 520;
constexpr uint32_t kSessionRecordLength = 456;
constexpr size_t kIscsiRequestLength = 8;
constexpr uint32_t kWorkBufferLength = 65535;

std::unique_ptr<uint8_t[]> allocate(size_t size) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]());
}

const char* interfaceText(uint16_t productId) {
    switch (productId >> 8) {
        case 0x43:
        case 0x45: return productId == 0x45DB ? "Thunderbolt 5" : "Thunderbolt 3";
        case 0x47: return "PCIe";
        default: return "Thunderbolt";
    }
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_startLogDrvInit(uint64_t device, uint32_t session, void* request, uint32_t requestLength) {
    return tidecore::cBoundary([&]() -> uint32_t {
        const QueryCommand& c = queryCommand(Cmd::startLogDrvInit);
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!request) return I2_RC_INVALID_PARAMETER;
        FeatureBits fb{};
        FirmwareCapabilities fc{};
        if (uint32_t rc = _getFbFc(device, session, &fb, &fc)) return rc;
        if (uint32_t rc = reqdata_checkReqParamLdiStart(&fb, &fc, request, requestLength)) return rc;

        const CallArgs args{device, session, request, 0, nullptr, 0};
        FirmwareCommandBlock block{};
        fillBlock(block, Layout::Id, args, c.flags);
        const uint16_t patternLength = requestU16(request, kLdiPatternLengthAt);
        if (patternLength == 0) {
            fcb_setOpcode(&block, c.opcode);
            return sendQueryBlock(c, args, block, DataDir::None, nullptr, 0);
        }

        const uint32_t length = RESULT_BUFFER_HEADER_SIZE + patternLength;
        auto data = allocate(length);
        if (!data) return I2_RC_OUT_OF_MEMORY;
        ResultBufferHeader header{};
        header.rbh_u32TotalSize = patternLength;
        header.rbh_u32DataSize = patternLength;
        std::memcpy(data.get(), &header, sizeof header);
        std::memcpy(data.get() + RESULT_BUFFER_HEADER_SIZE, static_cast<const uint8_t*>(request) + kLdiPatternAt,
                    patternLength);
        fcb_setOpcode(&block, c.alternative);  // the pattern form
        putBe16(bytes(block) + 8, patternLength);
        return sendQueryBlock(c, args, block, DataDir::Out, data.get(), length);
    });
}

uint32_t i2_iscsiDelSession(uint64_t device, uint32_t session, const void* request) {
    return tidecore::cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!request) return I2_RC_INVALID_PARAMETER;

        uint8_t listRequest[kIscsiRequestLength] = {};
        std::memcpy(listRequest, request, sizeof listRequest);
        listRequest[2] = kIscsiKindSessions;
        const uint32_t one = 1;
        std::memcpy(listRequest + 4, &one, sizeof one);
        const QueryCommand& c = queryCommand(Cmd::iscsiDelSession);
        const CallArgs args{device, session, listRequest, 0, nullptr, 0};

        // The session list of the port, as a plain read of its fixed length.
        uint8_t list[kSessionListLength] = {};
        FirmwareCommandBlock read{};
        fcb_setOpcode(&read, kOpcodeIscsiInfo);
        fillBlock(read, c.layout, args, c.flags);
        if (uint32_t rc = sendQueryBlock(c, args, read, DataDir::In, list, sizeof list)) return rc;
        ResultBufferHeader header;
        std::memcpy(&header, list, sizeof header);
        if (header.rbh_u32DataSize == 0) return I2_RC_INVALID_ISCSI_SESSION;

        FirmwareCommandBlock block{};
        fcb_setOpcode(&block, c.opcode);
        fillBlock(block, c.layout, args, c.flags);
        return sendQueryBlock(c, args, block, c.data, list + RESULT_BUFFER_HEADER_SIZE, kSessionRecordLength);
    });
}

uint32_t i2_getCurrentDeviceInterface(uint64_t device, uint32_t session, DeviceInterfaceRecord* record) {
    return tidecore::cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!record) return I2_RC_INVALID_PARAMETER;
        ErrorHandler* log = clientLogger();
        logInfoMsg(log, "i2_getCurrentDeviceInterface start");

        uint32_t rc = I2_RC_NO_ERROR;
        const char* text = nullptr;
        if (clientViaUsbBridge(device)) {
            text = "USB";
        } else if (auto work = allocate(kWorkBufferLength); !work) {
            rc = I2_RC_OUT_OF_MEMORY;
        } else {
            uint16_t productId = 0;
            rc = readProductId(device, session, work.get(), kWorkBufferLength, productId);
            if (rc == I2_RC_NO_ERROR) {
                logInfoMsg(log, "pPage0->ci_ProductID = %x", productId);
                text = interfaceText(productId);
            }
        }
        if (text) {
            std::memset(record->u8DeviceInterfaceString, 0, sizeof record->u8DeviceInterfaceString);
            std::memcpy(record->u8DeviceInterfaceString, text, std::strlen(text));
            logInfoMsg(log, "pdeviceInterface->u8DeviceInterfaceString = %s", record->u8DeviceInterfaceString);
        }
        logInfoMsg(log, "i2_getCurrentDeviceInterface end, u32Ret = %x", rc);
        return rc;
    });
}

}  // extern "C"
