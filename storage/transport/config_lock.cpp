// The subsystem's configuration lock: taken automatically around the
// commands that the firmware command table marks, and managed explicitly
// through request group 5.
#include <chrono>

#include "platform/endian_fields.h"
#include "storage/transport/firmware_command_table.h"
#include "storage/transport/communicator_state.h"
#include "storage/transport/transport_clock.h"

namespace tidecore {
namespace {

constexpr uint32_t kAutoLockDuration = 120;  // seconds
constexpr uint32_t kLockTimeout = 10;        // seconds, every lock command
constexpr unsigned kAcquireAttempts = 10;
constexpr auto kAcquirePause = std::chrono::milliseconds(500);
constexpr uint8_t kFirmwareInvalidLock = 0x04;       // the key is not (or no longer) the lock's
constexpr uint8_t kFirmwareUnsupportedCommand = 0x03;  // the device has no configuration lock

// The firmware completion (the ASCQ under the firmware's own ASC) of a
// firmware error code, or -1.
int firmwareCompletion(uint32_t rc) {
    if (!isCMICErrorCode(rc) || getCMICErrorAsc(rc) == 0 || getCMICErrorAscq(rc) >= 0x50) return -1;
    return getCMICErrorAscq(rc);
}

int64_t hostNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(transportClock().wallNow().time_since_epoch()).count();
}

struct LockReply {
    uint8_t key = 0;
    int64_t expiration = 0;
};

// One command of the lock family, with its 80-byte reply when it has one.
// WHAT names the caller in the size check's log line.
uint32_t lockCommand(Communicator& comm, const Channel& channel, uint32_t session, uint16_t opcode, uint8_t key,
                     uint32_t duration, uint8_t count, const char* what, uint8_t (*reply)[FCB_LOCK_REPLY_LENGTH]) {
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, opcode);
    block.lockKey = key;
    fcb_setParameters(&block, duration);
    block.count = count;
    if (!reply) return sendFirmwareBlock(comm, channel, session, block, 0, nullptr, 0, kLockTimeout);
    fcb_setTransferLength(&block, FCB_LOCK_REPLY_LENGTH);
    uint32_t returned = 0;
    uint32_t rc = sendFirmwareBlock(comm, channel, session, block, kDirectionFromDevice, *reply,
                                    FCB_LOCK_REPLY_LENGTH, kLockTimeout, &returned);
    if (rc == I2_RC_NO_ERROR && returned != FCB_LOCK_REPLY_LENGTH) {
        logErrMsg(comm.logger, I2_RC_INVALID_DATA_BUFFER, "%s() fw return invalid data size: %d", what, returned);
        return I2_RC_INVALID_DATA_BUFFER;
    }
    return rc;
}

// 0x0107 (acquire), 0x0109 (renew) and 0x010B (check) answer the key and
// expiration.
uint32_t keyedLockCommand(Communicator& comm, const Channel& channel, uint32_t session, uint16_t opcode,
                          uint8_t key, uint32_t duration, const char* what, LockReply* out) {
    uint8_t reply[FCB_LOCK_REPLY_LENGTH] = {};
    uint32_t rc = lockCommand(comm, channel, session, opcode, key, duration, 0, what, &reply);
    if (rc) return rc;
    out->key = reply[FCB_LOCK_REPLY_KEY_OFFSET];
    out->expiration = loadField<int64_t>(reply + FCB_LOCK_REPLY_EXPIRATION_OFFSET);
    return I2_RC_NO_ERROR;
}

uint32_t acquire(Communicator& comm, const Channel& channel, uint32_t session, uint32_t duration, LockReply* out) {
    uint32_t rc = keyedLockCommand(comm, channel, session, FCB_OPCODE_LOCK_ACQUIRE, 0, duration, "_lock", out);
    return firmwareCompletion(rc) == kFirmwareUnsupportedCommand ? I2_RC_LOCK_NOT_SUPPORTED : rc;
}

uint32_t release(Communicator& comm, const Channel& channel, uint32_t session, uint8_t key) {
    return lockCommand(comm, channel, session, FCB_OPCODE_LOCK_RELEASE, key, 0, 0, "_unlock", nullptr);
}

// Stores device time minus host time in the channel.
void noteDeviceTime(Communicator& comm, const Channel& channel, uint32_t session) {
    uint8_t reply[FCB_LOCK_REPLY_LENGTH] = {};
    uint32_t rc = lockCommand(comm, channel, session, FCB_OPCODE_GET_SUBSYSTEM_TIME, 0, 0, 1, "_inbandGetTime",
                              &reply);
    if (rc) {
        logErrMsg(comm.logger, rc, "_inbandGetTime() failed");
        return;
    }
    channel.record().timeDifference = loadField<int64_t>(reply + FCB_TIME_REPLY_TIME_OFFSET) - hostNow();
}

void storeLock(ChannelRecord& c, uint32_t session, const LockReply& lock) {
    c.lockSession = session;
    c.lockKey = lock.key;
    c.lockExpiration = lock.expiration;
}

void clearLock(ChannelRecord& c) {
    c.lockSession = 0;
    c.lockKey = 0;
    c.lockExpiration = 0;
}

bool heldBy(const ChannelRecord& c, uint32_t session) { return c.lockExpiration != 0 && c.lockSession == session; }

void report(LockStatus& out, const ChannelRecord& c) {
    out = {};
    if (c.lockExpiration == 0) return;
    out.locked = 1;
    out.key = c.lockKey;
    out.expiration = static_cast<uint64_t>(c.lockExpiration);
}

// Asks the device whether the session's stored lock still stands. A check
// that fails with ASCQ 4 (the key is no longer the lock's), whatever its ASC,
// gives 0x10F and clears the stored lock.
uint32_t confirm(Communicator& comm, const Channel& channel, uint32_t session) {
    ChannelRecord& c = channel.record();
    LockReply lock;
    uint32_t rc = keyedLockCommand(comm, channel, session, FCB_OPCODE_LOCK_CHECK, c.lockKey, 0, "_inbandCheckLock",
                                   &lock);
    if (isCMICErrorCode(rc) && getCMICErrorAscq(rc) == kFirmwareInvalidLock) {
        clearLock(c);
        return I2_RC_LOCK_NOT_OWNED;
    }
    if (rc == I2_RC_NO_ERROR) c.lockExpiration = lock.expiration;
    return rc;
}

uint32_t lockVariant(Communicator& comm, const Channel& channel, uint32_t session, uint8_t variant,
                     const LockRequest& in, LockStatus& out) {
    ChannelRecord& c = channel.record();
    switch (variant) {
        case kLockQuery: {
            uint32_t rc = heldBy(c, session) ? confirm(comm, channel, session) : I2_RC_NO_ERROR;
            if (c.lockSession == session) report(out, c);  // another session's lock reads as not locked
            return rc;
        }
        case kLockAcquire: {
            if (heldBy(c, session) && confirm(comm, channel, session) == I2_RC_NO_ERROR) {
                report(out, c);
                return I2_RC_NO_ERROR;
            }
            LockReply lock;
            uint32_t rc = keyedLockCommand(comm, channel, session, FCB_OPCODE_LOCK_ACQUIRE, 0, in.duration, "_lock",
                                           &lock);
            if (rc) return rc;
            storeLock(c, session, lock);
            report(out, c);
            return I2_RC_NO_ERROR;
        }
        case kLockRenew: {
            if (!heldBy(c, session)) return I2_RC_LOCK_NOT_OWNED;
            LockReply lock;
            uint32_t rc = keyedLockCommand(comm, channel, session, FCB_OPCODE_LOCK_RENEW, c.lockKey, in.duration,
                                           "_lock", &lock);
            if (rc) return rc;
            storeLock(c, session, lock);
            report(out, c);
            return I2_RC_NO_ERROR;
        }
        case kLockRelease: {
            if (in.force == 1) {
                uint32_t rc = lockCommand(comm, channel, session, FCB_OPCODE_LOCK_FORCE_RELEASE, 0, 0, 0,
                                          "_forceUnlock", nullptr);
                if (rc) return rc;  // the stored lock stays
                clearLock(c);
                return I2_RC_NO_ERROR;
            }
            if (!heldBy(c, session)) return I2_RC_LOCK_NOT_OWNED;
            uint32_t rc = release(comm, channel, session, c.lockKey);
            clearLock(c);
            return rc;
        }
        default: return I2_RC_INVALID_REQUEST;
    }
}

}  // namespace

uint32_t handleLockRequest(Communicator& comm, const Channel& channel, I2Request& request) {
    if (!request.command || !request.data || request.commandLength != sizeof(LockRequest) ||
        request.dataLength != sizeof(LockStatus))
        return I2_RC_INVALID_PARAMETER;
    LockRequest in;
    std::memcpy(&in, request.command, sizeof in);
    LockStatus out{};
    uint32_t rc = lockVariant(comm, channel, request.session, request.variant, in, out);
    if (request.variant <= kLockRenew && rc != I2_RC_INVALID_REQUEST) noteDeviceTime(comm, channel, request.session);
    std::memcpy(request.data, &out, sizeof out);
    request.returnedLength = sizeof out;
    return rc;
}

uint32_t sendFirmwareWithAutoLock(Communicator& comm, const Channel& channel, I2Request& request) {
    auto* block = static_cast<uint8_t*>(request.command);
    if (!block || request.commandLength < 4) return I2_RC_INVALID_PARAMETER;
    const FirmwareCommandInfo* info = findFirmwareCommand(static_cast<uint16_t>(platform::readBe(block, 2, 2)));
    if (!info) return I2_RC_FIRMWARE_COMMAND_NOT_SUPPORTED;
    if (!info->autoLock) return sendOnChannel(comm, channel, request);

    ChannelRecord& c = channel.record();
    uint8_t key = 0;
    bool takenHere = false;
    if (heldBy(c, request.session) && c.lockExpiration > hostNow() + c.timeDifference) {
        key = c.lockKey;
        logInfoMsg(comm.logger, "already locked, lock key = 0x%02X", key);
    } else {
        LockReply lock;
        uint32_t rc = I2_RC_NO_ERROR;
        for (unsigned attempt = 1; attempt <= kAcquireAttempts; ++attempt) {
            rc = acquire(comm, channel, request.session, kAutoLockDuration, &lock);
            if (rc == I2_RC_NO_ERROR) break;
            transportClock().sleepFor(kAcquirePause);  // after every failed try, the last one too
        }
        if (rc == I2_RC_NO_ERROR) {
            key = lock.key;
            takenHere = true;
            logInfoMsg(comm.logger, "lock accquired, lock key = 0x%02X", key);
        } else if (rc != I2_RC_LOCK_NOT_SUPPORTED) {
            return rc;
        }
    }
    logInfoMsg(comm.logger, "Lock Key = 0x%02X", key);
    block[4] = key;
    uint32_t rc = sendOnChannel(comm, channel, request);
    if (takenHere) {
        logInfoMsg(comm.logger, "to auto unlock, lock key = 0x%02X", key);
        uint32_t released = release(comm, channel, request.session, key);
        if (released) logErrMsg(comm.logger, released, "auto unlock failed");
        if (rc == I2_RC_NO_ERROR) rc = released;  // a failed release never hides a failed command
    }
    return rc;
}

}  // namespace tidecore
