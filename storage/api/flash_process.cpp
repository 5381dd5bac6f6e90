// The flash process around the transfer: the lock taken and released, verify,
// program, progress and version information.
#include <chrono>
#include <cstring>

#include "storage/api/client_access.h"
#include "storage/api/flash_commands.h"
#include "storage/decode/c_boundary.h"
#include "storage/transport/transport_clock.h"
#include "tidecore/firmware_command.h"
#include "tidecore/i2_flash.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint32_t kReadTimeout = 10;
constexpr uint32_t kProgressReplyLength = 72;
constexpr size_t kProgressAt = 64;
constexpr auto kProgramSettle = std::chrono::seconds(20);
constexpr size_t kExpanderMarkerAt = 245;
constexpr char kExpanderMarker[] = "09/23/22";
constexpr size_t kExpanderMinimum = 512;

// A read of OPCODE into DATA (LENGTH bytes, also in bytes 10-11).
uint32_t readCommand(uint64_t device, uint32_t session, FirmwareCommandBlock& block, void* data, uint32_t length) {
    fcb_setTransferLength(&block, static_cast<uint16_t>(length));
    return clientSendFirmware(device, session, 1, kReadTimeout, &block, data, length);
}

uint32_t initialize(uint64_t device, uint32_t session, ConfigLockRecord* lock) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!lock) return I2_RC_INVALID_PARAMETER;
    return lockForUpdate(device, session, *lock);
}

// Whether the image file is an expander image (no settling wait after the
// flash): bytes 245-252 of a file of 512 bytes or more.
bool expanderImage(const FlashImageParam& param) {
    ImageFile file(pathOf(param));
    uint64_t size = 0;
    char marker[sizeof kExpanderMarker - 1];
    return file.open() && file.size(size) && size >= kExpanderMinimum &&
           file.readExact(kExpanderMarkerAt, marker, sizeof marker) &&
           std::memcmp(marker, kExpanderMarker, sizeof marker) == 0;
}

uint32_t flashEx(uint64_t device, uint32_t session, uint8_t suboperation, const ConfigLockRecord* lock,
                 const FlashImageParam* param, const char* name) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!lock || !param) return I2_RC_INVALID_PARAMETER;
    const uint32_t rc = _fwUpdateExecute(device, session, suboperation, lock->rdl_u8LockKey, 0);
    if (!expanderImage(*param)) transportClock().sleepFor(kProgramSettle);
    logInfoMsg(clientLogger(), "%s() end, u32Ret = %x", name, rc);
    return rc;
}

// 0x1D01 with SUBOPERATION and LOCK's key; REQUIRED is a pointer the call
// must have been given.
uint32_t control(uint64_t device, uint32_t session, uint8_t suboperation, const ConfigLockRecord* lock,
                 const void* required = "") {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!lock || !required) return I2_RC_INVALID_PARAMETER;
    return _fwUpdateExecute(device, session, suboperation, lock->rdl_u8LockKey, 0);
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_initializeFlashProcess(uint64_t device, uint32_t session) {
    return cBoundary([&]() -> uint32_t {
        return initialize(device, session, &fwupdConfigLock());
    });
}

uint32_t i2_initializeFlashProcessEx(uint64_t device, uint32_t session, ConfigLockRecord* lock) {
    return cBoundary([&]() -> uint32_t {
        return initialize(device, session, lock);
    });
}

uint32_t i2_initializeCPLDProcess(uint64_t device, uint32_t session) {
    return cBoundary([&]() -> uint32_t {
        return initialize(device, session, &cpldupdConfigLock());
    });
}

uint32_t i2_verifyFlashImage(uint64_t device, uint32_t session, const void* unused) {
    return cBoundary([&]() -> uint32_t {
        return control(device, session, kFlashVerify, &fwupdConfigLock(), unused);
    });
}

uint32_t i2_verifyFlashImageEx(uint64_t device, uint32_t session, const void* unused, const ConfigLockRecord* lock) {
    return cBoundary([&]() -> uint32_t {
        return control(device, session, kFlashVerify, lock, unused);
    });
}

uint32_t i2_flashImage(uint64_t device, uint32_t session) {
    return cBoundary([&]() -> uint32_t {
        return control(device, session, kFlashProgram, &fwupdConfigLock());
    });
}

uint32_t i2_flashImageEx(uint64_t device, uint32_t session, uint8_t suboperation, const FlashImageParam* param) {
    return cBoundary([&]() -> uint32_t {
        return flashEx(device, session, suboperation, &fwupdConfigLock(), param, "i2_flashImageEx");
    });
}

uint32_t i2_flashImageExEx(uint64_t device, uint32_t session, uint8_t suboperation, const ConfigLockRecord* lock,
                           const FlashImageParam* param) {
    return cBoundary([&]() -> uint32_t {
        return flashEx(device, session, suboperation, lock, param, "i2_flashImageExEx");
    });
}

uint32_t i2_getFlashProgress(uint64_t device, uint32_t session, uint64_t* progress) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!progress) return I2_RC_INVALID_PARAMETER;
        uint8_t reply[kProgressReplyLength] = {};
        FirmwareCommandBlock block{};
        fcb_setOpcode(&block, kOpcodeFlashProgress);
        if (uint32_t rc = readCommand(device, session, block, reply, sizeof reply)) return rc;
        std::memcpy(progress, reply + kProgressAt, sizeof *progress);
        return I2_RC_NO_ERROR;
    });
}

uint32_t i2_getFlashImageVersionInfo(uint64_t device, uint32_t session, const uint8_t* selector, void* buffer,
                                     uint32_t size) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!selector || !buffer) return I2_RC_INVALID_PARAMETER;
        if (size < FLASH_VERSION_INFO_MIN) return I2_RC_BUFFER_IS_TOO_SMALL;
        FirmwareCommandBlock block{};
        fcb_setOpcode(&block, kOpcodeFlashVersionInfo);
        block.count = selector[0];
        block.parameters[0] = selector[1];
        return readCommand(device, session, block, buffer, size > 0xFFFF ? 0xFFFF : size);
    });
}

uint32_t i2_getCPLDProgress(uint64_t device, uint32_t session, void* buffer) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!buffer) return I2_RC_INVALID_PARAMETER;
        FirmwareCommandBlock block{};
        fcb_setOpcode(&block, kOpcodeCpldProgress);
        return readCommand(device, session, block, buffer, CPLD_PROGRESS_SIZE);
    });
}

uint32_t i2_finalizeFlashProcess(uint64_t device, uint32_t session) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        ConfigLockRecord& lock = fwupdConfigLock();
        if (!lock.rdl_u8Locked) return I2_RC_NO_ERROR;
        _fwUpdateExecute(device, session, kFlashFinish, lock.rdl_u8LockKey, 0);  // released whatever it answers
        lock = {};
        return releaseUpdateLock(device, session);
    });
}

uint32_t i2_finalizeFlashProcessEx(uint64_t device, uint32_t session, const ConfigLockRecord* lock) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!lock) return I2_RC_INVALID_PARAMETER;
        if (!lock->rdl_u8Locked) return I2_RC_DEVICE_IS_BUSY;
        _fwUpdateExecute(device, session, kFlashFinish, lock->rdl_u8LockKey, 0);
        return releaseUpdateLock(device, session);
    });
}

uint32_t i2_finalizeCPLDProcess(uint64_t device, uint32_t session) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        ConfigLockRecord& lock = cpldupdConfigLock();
        if (!lock.rdl_u8Locked) return I2_RC_NO_ERROR;
        lock = {};
        return releaseUpdateLock(device, session);
    });
}

}  // extern "C"
