// 64-bit size arithmetic that saturates instead of wrapping.
#pragma once

#include <cstdint>
#include <limits>

namespace tidecore::decode {

inline uint64_t saturate(unsigned __int128 value) {
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    return value > kMax ? kMax : static_cast<uint64_t>(value);
}

inline uint64_t mulSat(uint64_t a, uint64_t b) {
    return saturate(static_cast<unsigned __int128>(a) * b);
}

inline uint64_t addSat(uint64_t a, uint64_t b) {
    return saturate(static_cast<unsigned __int128>(a) + b);
}

}  // namespace tidecore::decode
