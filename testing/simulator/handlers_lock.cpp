// The configuration lock family, unique command ids and the device time.
#include "testing/simulator/sim_handlers.h"

namespace testing_support {
namespace {

// 80 bytes: header, key at 64, expiration (device clock) at 72.
SimReply lockReply(const SimLockState& lock) {
    std::vector<uint8_t> payload(16, 0);
    payload[0] = lock.key;
    putLe(payload, 8, static_cast<uint64_t>(lock.expires), 8);
    return SimReply::withHeader(std::move(payload));
}

// The lock ends (released, forced or expired): what was sent under it goes too.
void endLock(SimulatedSubsystem& sub) {
    auto& lock = sub.lockState();
    lock.held = false, lock.key = 0, lock.expires = 0;
    // The grant number outlives the reset above, so it still identifies the transfers begun under
    // the lock that just ended.
    dropTransfersOf(sub, lock.grant);
}

// No timer ends a lock: expiry is noticed here, when a command next asks. A lock taken at device
// time 1000 for 60 seconds is live through 1059 and ends at 1060, and its transfers are dropped in
// the same call.
bool liveLock(SimulatedSubsystem& sub) {
    auto& lock = sub.lockState();
    if (lock.held && lock.expires <= sub.deviceTime()) endLock(sub);
    return lock.held;
}

// The expiry check comes first, so the key of a lock that has run out is refused even if nobody
// has asked since.
bool ownsLock(SimulatedSubsystem& sub, const SimCommand& c) {
    return liveLock(sub) && sub.lockState().key == c.block[4];
}

SimReply acquire(SimulatedSubsystem& sub, const SimCommand& c) {
    if (liveLock(sub)) return SimReply::fail(kFwLockHeld);
    auto& lock = sub.lockState();
    lock.held = true;
    ++lock.grant;
    lock.key = lock.nextKey;
    // Keys run from 1 to 255 and then repeat, skipping 0, the value endLock leaves behind. The
    // grant counter tells apart two locks that got the same key.
    lock.nextKey = static_cast<uint8_t>(lock.nextKey == 0xFF ? 1 : lock.nextKey + 1);
    lock.expires = sub.deviceTime() + c.be32(6);
    return lockReply(lock);
}

SimReply release(SimulatedSubsystem& sub, const SimCommand& c) {
    if (!ownsLock(sub, c)) return SimReply::fail(kFwInvalidLock);
    endLock(sub);
    return {};
}

// The new period counts from now, not from the old expiry, so a renewal can also shorten the lock.
// Key and grant stay, which keeps a running transfer valid.
SimReply renew(SimulatedSubsystem& sub, const SimCommand& c) {
    if (!ownsLock(sub, c)) return SimReply::fail(kFwInvalidLock);
    sub.lockState().expires = sub.deviceTime() + c.be32(6);
    return lockReply(sub.lockState());
}

// Needs no key, and succeeds when no lock is held.
SimReply forceRelease(SimulatedSubsystem& sub, const SimCommand&) {
    if (sub.lockState().held) endLock(sub);
    return {};
}

SimReply check(SimulatedSubsystem& sub, const SimCommand& c) {
    if (!ownsLock(sub, c)) return SimReply::fail(kFwInvalidLock);
    return lockReply(sub.lockState());
}

// 80 bytes: header, device time (seconds since 1970) at 64.
SimReply deviceTime(SimulatedSubsystem& sub, const SimCommand& c) {
    if (c.block[14] != 1) return SimReply::fail(kFwInvalidParameter);
    std::vector<uint8_t> payload(16, 0);
    putLe(payload, 0, static_cast<uint64_t>(sub.deviceTime()), 8);
    return SimReply::withHeader(std::move(payload));
}

// 80 bytes: header, the id at 64. Ids run from 1 to 255; a released id is
// free again.
SimReply uniqueId(SimulatedSubsystem& sub, const SimCommand&) {
    auto& lock = sub.lockState();
    for (unsigned i = 0; i < 255; ++i) {
        // The search starts at the next id and wraps within 1 to 255: from 255, i = 0 gives 255
        // and i = 1 gives 1.
        const uint8_t id = static_cast<uint8_t>(1 + (lock.nextUniqueId - 1 + i) % 255);
        if (lock.uniqueIds.insert(id).second) {
            lock.nextUniqueId = static_cast<uint8_t>(id == 255 ? 1 : id + 1);
            std::vector<uint8_t> payload(16, 0);
            payload[0] = id;
            return SimReply::withHeader(std::move(payload));
        }
    }
    return SimReply::fail(kFwLockHeld);  // every id in use
}

// An id that is not in use is accepted too. The search position does not move back, so a freed id
// waits its turn.
SimReply releaseUniqueId(SimulatedSubsystem& sub, const SimCommand& c) {
    sub.lockState().uniqueIds.erase(c.block[4]);
    return {};
}

}  // namespace

bool lockAdmits(SimulatedSubsystem& sub, const SimCommand& c) { return ownsLock(sub, c); }

// Gives 0 without lock support or a live lock. Asking can itself end an expired lock and drop its
// transfers, which the flash handlers rely on in settle.
uint64_t transferGrant(SimulatedSubsystem& sub) {
    return sub.configLockSupported() && liveLock(sub) ? sub.lockState().grant : 0;
}

// Comparing grants spares a transfer begun under a different one.
void dropTransfersOf(SimulatedSubsystem& sub, uint64_t grant) {
    auto& config = sub.storage().transfer;
    if (config.active && config.grant == grant) config = {};
    if (sub.flashState().open && sub.flashState().grant == grant) dropFlashTransfer(sub);
}

void addLockHandlers(SimHandlerTable& table) {
    table.add(0x0105, uniqueId);
    table.add(0x0106, releaseUniqueId);
    table.add(0x0107, acquire);
    table.add(0x0108, release);
    table.add(0x0109, renew);
    table.add(0x010A, forceRelease);
    table.add(0x010B, check);
    table.add(0x0307, deviceTime);
}

}  // namespace testing_support
