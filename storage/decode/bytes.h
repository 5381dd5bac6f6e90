// Little-endian field access inside caller buffers, by the width the record
// names (platform/endian_fields.h does the work). Device records and the
// library's own records are little-endian; unaligned fields are fine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/endian_fields.h"

namespace tidecore::decode {

inline uint8_t readU8(const void* base, size_t offset) {
    return static_cast<uint8_t>(platform::readLe(base, offset, 1));
}

inline uint16_t readU16(const void* base, size_t offset) {
    return static_cast<uint16_t>(platform::readLe(base, offset, 2));
}

inline uint32_t readU32(const void* base, size_t offset) {
    return static_cast<uint32_t>(platform::readLe(base, offset, 4));
}

inline void writeU16(void* base, size_t offset, uint16_t value) { platform::writeLe(base, offset, value, 2); }

inline void writeU32(void* base, size_t offset, uint32_t value) { platform::writeLe(base, offset, value, 4); }

}  // namespace tidecore::decode
