// The boundary of an exported call: no C++ exception leaves it.
#pragma once

#include <cstdint>
#include <new>

#include "tidecore/result_codes.h"

namespace tidecore {

// CALL's result; 0x101 when memory ran out, 0x105 for any other exception.
template <typename Call>
uint32_t guardedCall(Call call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return I2_RC_OUT_OF_MEMORY;
    } catch (...) {
        return I2_RC_OPERATION_FAILED;
    }
}

}  // namespace tidecore
