// Constant text tables indexed by code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tidecore::decode {

// The library's fallback text.
inline constexpr const char* kUnknownText = "Unknown";

// TABLE[code], or FALLBACK for a code beyond the table (or a null entry).
template <size_t N>
const char* tableText(const char* const (&table)[N], uint64_t code,
                      const char* fallback = kUnknownText) {
    if (code >= N || table[code] == nullptr) return fallback;
    return table[code];
}

}  // namespace tidecore::decode
