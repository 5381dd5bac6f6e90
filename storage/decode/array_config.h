// Layout of the nested array configuration reply: array entries, their drive
// entries and logical drive entries, each logical drive with its axles.
// Every size is computed in 64 bits from the entry's own fields, and nothing
// past the room the caller names is read.
#pragma once

#include <cstdint>

#include "storage/decode/bytes.h"
#include "tidecore/decode_diskarray.h"

namespace tidecore::decode {

// Where the parts of one array entry begin, from its fixed part.
struct ArrayLayout {
    uint64_t drivesOffset;   // first drive entry
    uint32_t driveCount;
    uint64_t logDrvsOffset;  // first logical drive entry
    uint32_t logDrvCount;
};

// The layout of the array entry at ENTRY with ROOM bytes readable; false when
// the fixed part does not fit.
bool arrayLayout(const uint8_t* entry, uint64_t room, ArrayLayout* layout);

// Offsets in a logical drive entry.
inline constexpr uint32_t kLdIdOffset = 4;
inline constexpr uint32_t kLdRaidLevelOffset = 12;
inline constexpr uint32_t kLdAxleCountOffset = 68;
inline constexpr uint32_t kLdMemberCountOffset = 72;
inline constexpr uint32_t kLdCountsEnd = 74;  // bytes needed to read the counts
// The first member of the first axle: the logical drive's extent on every drive.
inline constexpr uint32_t kLdExtentStartOffset = 164;
inline constexpr uint32_t kLdExtentLengthOffset = 172;

// Offsets in a physical drive entry.
inline constexpr uint32_t kPdIdOffset = 0;
inline constexpr uint32_t kPdStateOffset = 24;
inline constexpr uint32_t kPdPhysicalSizeOffset = 28;
inline constexpr uint32_t kPdConfigurableSizeOffset = 36;

// Size of the logical drive entry by its axle count a and member count d:
// 208 below 2 axles, else 136 + 72 a; plus 48 (d - a) when d exceeds a.
uint64_t logDrvEntrySize(const uint8_t* ldEntry);

// The whole length of the array entry at ENTRY, or 0 when it (its fixed
// part, its list, drive entries and every logical drive entry) does not end
// within ROOM bytes.
uint64_t arrayEntryLength(const uint8_t* entry, uint64_t room);

inline uint64_t readU64(const void* base, size_t offset) {
    return uint64_t{readU32(base, offset)} | (uint64_t{readU32(base, offset + 4)} << 32);
}

// Calls VISIT(driveEntry) for every drive entry that ends within ENTRYLENGTH.
template <typename Visit>
void forEachDrive(const uint8_t* entry, uint32_t entryLength, Visit visit) {
    ArrayLayout layout;
    if (!arrayLayout(entry, entryLength, &layout)) return;
    for (uint32_t i = 0; i < layout.driveCount; ++i) {
        const uint64_t at = layout.drivesOffset + uint64_t{DA_CFG_PD_ENTRY_SIZE} * i;
        if (at + DA_CFG_PD_ENTRY_SIZE > entryLength) return;
        visit(entry + at);
    }
}

// Calls VISIT(ldEntry, offset) for every logical drive entry that ends within
// ENTRYLENGTH, stepping by each entry's own size; stops when VISIT returns true.
template <typename Visit>
void forEachLogDrv(const uint8_t* entry, uint32_t entryLength, Visit visit) {
    ArrayLayout layout;
    if (!arrayLayout(entry, entryLength, &layout)) return;
    uint64_t at = layout.logDrvsOffset;
    for (uint32_t i = 0; i < layout.logDrvCount; ++i) {
        if (at + kLdCountsEnd > entryLength) return;
        const uint64_t size = logDrvEntrySize(entry + at);
        if (at + size > entryLength) return;
        if (visit(entry + at, at)) return;
        at += size;
    }
}

}  // namespace tidecore::decode
