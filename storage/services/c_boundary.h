// The edge of the exported C functions of the services: no C++ exception
// crosses it, and texts handed to the caller are the caller's to free().
#pragma once

#include <cstdint>
#include <new>
#include <string_view>

namespace tidecore::services {

// BODY's result, or NOMEMORY when it throws (only allocations throw here).
template <typename Body>
uint32_t guarded(uint32_t noMemory, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return noMemory;
    }
}

// A malloc'd copy of TEXT with a terminator, or null without memory.
char* mallocCopy(std::string_view text);

}  // namespace tidecore::services
