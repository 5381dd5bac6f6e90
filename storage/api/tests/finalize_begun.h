// For the tests that finalise while calls run: waits until i2_finalize has
// begun, that is until a new call on this thread is refused as not
// initialised. False when that never happens within a bounded spin.
#pragma once

#include <thread>

#include "tidecore/result_codes.h"
#include "tidecore/storage_client.h"

namespace storage_api_tests {

inline bool finalizeBegun() {
    uint32_t count = 0;
    for (long spins = 0; spins < 100'000'000L; ++spins) {
        if (i2_getNumberOfSubsystem(&count) == I2_RC_NOT_INITIALIZED) return true;
        std::this_thread::yield();
    }
    return false;
}

}  // namespace storage_api_tests
