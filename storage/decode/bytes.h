// Little-endian field access inside caller buffers. Device records and the
// library's own records are little-endian; memcpy keeps unaligned reads safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tidecore::decode {

inline uint8_t readU8(const void* base, size_t offset) {
    return static_cast<const uint8_t*>(base)[offset];
}

inline uint16_t readU16(const void* base, size_t offset) {
    const auto* p = static_cast<const uint8_t*>(base) + offset;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t readU32(const void* base, size_t offset) {
    const auto* p = static_cast<const uint8_t*>(base) + offset;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void writeU16(void* base, size_t offset, uint16_t value) {
    auto* p = static_cast<uint8_t*>(base) + offset;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

inline void writeU32(void* base, size_t offset, uint32_t value) {
    auto* p = static_cast<uint8_t*>(base) + offset;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace tidecore::decode
