// Shared steps of the request checks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tidecore/controller_caches.h"
#include "tidecore/result_buffer.h"

namespace tidecore::decode {

inline constexpr uint64_t kHeaderSize = RESULT_BUFFER_HEADER_SIZE;

// The host-interface bits that count as "has a host interface".
inline constexpr uint32_t kAnyHostInterface = 0xFFFFFFFFu;

// Clamps a paged query to the ids below LIMIT and the RECORDSIZE records
// that fit behind the header of a LENGTH-byte buffer: 0x4001 for a start id
// at or above the limit, 0x407 for a count of 0, 0x107 when not one record
// fits; else the count and length are rewritten.
uint32_t clampToBuffer(uint64_t recordSize, uint64_t limit, ObjectQueryRequest* request,
                       uint32_t* length);

// Zeroes DATA's 64-byte header and writes SIZE into its total and data size.
void prepareDataHeader(void* data, uint64_t size);

// 0x107 when LENGTH cannot hold NEEDED bytes; else the length becomes NEEDED.
uint32_t requireLength(uint64_t needed, uint32_t* length);

// The record size of a controller settings page (shared by the read and the
// write check), or an error code in *result.
uint64_t ctrlSettingsRecordSize(const FeatureBits& featureBits,
                                const FirmwareCapabilities& capabilities, uint32_t page,
                                uint32_t* result);

// The record size of a physical drive settings page, or 0x8022 in *result.
uint64_t phyDrvSettingsRecordSize(uint32_t page, uint32_t* result);

// True when READ(0) ... READ(COUNT - 1) hold the same value twice.
template <typename Read>
bool hasDuplicate(uint32_t count, Read read) {
    std::vector<uint64_t> values;
    values.reserve(count);
    for (uint32_t i = 0; i < count; ++i) values.push_back(read(i));
    std::sort(values.begin(), values.end());
    return std::adjacent_find(values.begin(), values.end()) != values.end();
}

}  // namespace tidecore::decode
