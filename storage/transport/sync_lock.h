// A recursive sync mutex held for a scope, its failure logged with the
// caller's text.
#pragma once

#include <cstdint>

#include "tidecore/error_handler.h"
#include "tidecore/sync.h"

namespace tidecore {

class SyncLock {
public:
    SyncLock(SyncMutex* mutex, ErrorHandler* logger, const char* failure) : mutex_(mutex) {
        rc_ = sync_acquireMutex(mutex, kWaitMs);
        if (rc_) logErrMsg(logger, rc_, "%s", failure);
    }
    ~SyncLock() {
        if (!rc_) sync_releaseMutex(mutex_);
    }
    SyncLock(const SyncLock&) = delete;
    SyncLock& operator=(const SyncLock&) = delete;
    // 0 when the mutex is held.
    uint32_t result() const { return rc_; }

private:
    static constexpr uint32_t kWaitMs = 5000;  // accepted by the mutex, not used: waits are unbounded
    SyncMutex* mutex_;
    uint32_t rc_;
};

}  // namespace tidecore
