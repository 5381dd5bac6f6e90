// Counting fixed records of the replies whose count functions report a
// buffer that cannot hold the header and its data as "too small".
#pragma once

#include <cstdint>

namespace tidecore::decode {

// Null buffer 0x402; a buffer shorter than 64 bytes, or than 64 + its data
// size, 0x107; null COUNT 0x402; a data size that is not a whole number of
// RECORDSIZE records 0x406; else *COUNT = data size / RECORDSIZE and 0.
uint32_t countWholeRecords(const void* buffer, uint32_t bufferSize, uint32_t recordSize,
                           uint32_t* count);

}  // namespace tidecore::decode
