// The edge of the exported C functions: no C++ exception crosses it.
//
// Every exported function whose body can throw (it allocates, takes a
// std::mutex, starts a thread, or calls into code that does) runs its body
// through one of these, so an exception ends here and becomes the call's
// result:
//
//   uint32_t i2_something(...) {
//       return tidecore::cBoundary([&] { return something(...); });
//   }
//
// The functions that only read and write the caller's buffers (the
// decoders, the result code texts, the device id compares) cannot throw and
// are left as they are.
#pragma once

#include <cstdint>
#include <new>
#include <system_error>
#include <type_traits>
#include <utility>

#include "tidecore/result_codes.h"

namespace tidecore {

// BODY's result code, or for an exception it lets out: 0x101 "out of memory"
// for std::bad_alloc, 0x105 "operation failed" for a system error (a thread
// or a lock the system refused), OTHER for anything else.
template <typename Body>
uint32_t cBoundary(Body&& body, uint32_t other = I2_RC_PROGRAM_ERROR) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        return I2_RC_OUT_OF_MEMORY;
    } catch (const std::system_error&) {
        return I2_RC_OPERATION_FAILED;
    } catch (...) {
        return other;
    }
}

// For a call whose result is no result code (a text, a flag, a number):
// BODY's result, or FALLBACK for any exception.
template <typename Result, typename Body>
Result cBoundaryOr(Result fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return fallback;
    }
}

// For a call without a result: an exception from BODY ends here.
template <typename Body>
void cBoundaryVoid(Body&& body) noexcept {
    static_assert(std::is_void_v<decltype(body())>);
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace tidecore
