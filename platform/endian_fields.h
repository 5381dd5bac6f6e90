// Little- and big-endian number fields of 1 to 8 bytes inside byte buffers,
// at any offset (no alignment needed). Device records and the library's own
// records are little-endian; command blocks carry big-endian fields.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The WIDTH-byte little-endian number at OFFSET of BASE.
inline uint64_t readLe(const void* base, size_t offset, size_t width) {
    const auto* p = static_cast<const uint8_t*>(base) + offset;
    uint64_t value = 0;
    for (size_t i = width; i-- > 0;) value = value << 8 | p[i];
    return value;
}

// Writes the low WIDTH bytes of VALUE, little-endian, at OFFSET of BASE.
inline void writeLe(void* base, size_t offset, uint64_t value, size_t width) {
    auto* p = static_cast<uint8_t*>(base) + offset;
    for (size_t i = 0; i < width; ++i, value >>= 8) p[i] = static_cast<uint8_t>(value);
}

// The WIDTH-byte big-endian number at OFFSET of BASE.
inline uint64_t readBe(const void* base, size_t offset, size_t width) {
    const auto* p = static_cast<const uint8_t*>(base) + offset;
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = value << 8 | p[i];
    return value;
}

// Writes the low WIDTH bytes of VALUE, big-endian, at OFFSET of BASE.
inline void writeBe(void* base, size_t offset, uint64_t value, size_t width) {
    auto* p = static_cast<uint8_t*>(base) + offset;
    for (size_t i = width; i-- > 0; value >>= 8) p[i] = static_cast<uint8_t>(value);
}

}  // namespace platform
