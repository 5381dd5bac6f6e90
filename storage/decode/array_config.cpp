// Walking the array configuration: array entries, drive entries, logical
// drive entries and axles.
#include "storage/decode/array_config.h"

#include <algorithm>

#include "storage/decode/reply_walk.h"
#include "tidecore/result_codes.h"
#include "tidecore/result_buffer.h"

namespace tidecore::decode {

bool arrayLayout(const uint8_t* entry, uint64_t room, ArrayLayout* layout) {
    if (room < DA_CFG_FIXED_SIZE) return false;
    const uint64_t listWords = std::max<uint64_t>(readU32(entry, 48), 1);
    layout->driveCount = readU16(entry, 36);
    layout->logDrvCount = readU16(entry, 34);
    layout->drivesOffset = DA_CFG_FIXED_SIZE + 4 * listWords;
    layout->logDrvsOffset =
        layout->drivesOffset + uint64_t{DA_CFG_PD_ENTRY_SIZE} * layout->driveCount;
    return true;
}

uint64_t logDrvEntrySize(const uint8_t* ldEntry) {
    const uint64_t axles = readU16(ldEntry, kLdAxleCountOffset);
    const uint64_t members = readU16(ldEntry, kLdMemberCountOffset);
    uint64_t size = axles < 2 ? DA_CFG_LD_ENTRY_MIN_SIZE
                              : DA_CFG_AXLES_OFFSET + (DA_CFG_AXLE_HEADER_SIZE + DA_CFG_MEMBER_SIZE) * axles;
    if (members > axles) size += DA_CFG_MEMBER_SIZE * (members - axles);
    return size;
}

uint64_t arrayEntryLength(const uint8_t* entry, uint64_t room) {
    ArrayLayout layout;
    if (!arrayLayout(entry, room, &layout) || layout.logDrvsOffset > room) return 0;
    uint64_t at = layout.logDrvsOffset;
    for (uint32_t i = 0; i < layout.logDrvCount; ++i) {
        if (at + kLdCountsEnd > room) return 0;
        at += logDrvEntrySize(entry + at);
        if (at > room) return 0;
    }
    return at;
}

}  // namespace tidecore::decode

using namespace tidecore::decode;

namespace {

// Calls VISIT(entry, offsetInBuffer, length) for every complete array entry
// in order, until VISIT returns true; the walk ends at the first entry that
// does not fit the data.
template <typename Visit>
uint32_t walkArrays(const void* buffer, uint32_t bufferSize, Visit visit) {
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    uint64_t at = 0;
    while (at < reply.size) {
        const uint64_t length = arrayEntryLength(reply.begin + at, reply.size - at);
        if (length == 0) break;
        if (visit(reply.begin + at, RESULT_BUFFER_HEADER_SIZE + at, length)) break;
        at += length;
    }
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

uint32_t decod_getBufferCountDiskArrayCfg(const void* buffer, uint32_t bufferSize,
                                          uint32_t* count) {
    uint32_t found = 0;
    const uint32_t result = walkArrays(buffer, bufferSize, [&](const uint8_t*, uint64_t, uint64_t) {
        ++found;
        return false;
    });
    if (result != I2_RC_NO_ERROR) return result;
    if (count == nullptr) return I2_RC_INVALID_PARAMETER;
    *count = found;
    return I2_RC_NO_ERROR;
}

uint32_t decod_locateBufferNextDiskArrayCfg(const void* buffer, uint32_t bufferSize,
                                            uint32_t previousOffset, const uint8_t** entry,
                                            uint32_t* entryLength) {
    const uint8_t* found = nullptr;
    uint64_t foundLength = 0;
    const uint32_t result =
        walkArrays(buffer, bufferSize, [&](const uint8_t* candidate, uint64_t offset, uint64_t length) {
            if (offset <= previousOffset) return false;
            found = candidate;
            foundLength = length;
            return true;
        });
    if (result != I2_RC_NO_ERROR) return result;
    if (entry == nullptr || entryLength == nullptr) return I2_RC_INVALID_PARAMETER;
    if (found == nullptr) return I2_RC_NOT_FOUND;
    *entry = found;
    *entryLength = static_cast<uint32_t>(foundLength);  // within the 32-bit buffer size
    return I2_RC_NO_ERROR;
}

uint32_t decod_locateBufferNextPhyDrvInDiskArray(const void* entry, uint32_t entryLength,
                                                 uint32_t previousOffset,
                                                 const uint8_t** driveEntry) {
    if (entry == nullptr || driveEntry == nullptr) return I2_RC_INVALID_PARAMETER;
    const auto* base = static_cast<const uint8_t*>(entry);
    const uint8_t* found = nullptr;
    forEachDrive(base, entryLength, [&](const uint8_t* drive) {
        if (found == nullptr && static_cast<uint64_t>(drive - base) > previousOffset) found = drive;
    });
    if (found == nullptr) return I2_RC_NOT_FOUND;
    *driveEntry = found;
    return I2_RC_NO_ERROR;
}

uint32_t decod_locateBufferNextLogDrvInDiskArray(const void* entry, uint32_t entryLength,
                                                 uint32_t previousOffset,
                                                 const uint8_t** ldEntry) {
    if (entry == nullptr || ldEntry == nullptr) return I2_RC_INVALID_PARAMETER;
    const uint8_t* found = nullptr;
    forEachLogDrv(static_cast<const uint8_t*>(entry), entryLength,
                  [&](const uint8_t* ld, uint64_t offset) {
                      if (offset <= previousOffset) return false;
                      found = ld;
                      return true;
                  });
    if (found == nullptr) return I2_RC_NOT_FOUND;
    *ldEntry = found;
    return I2_RC_NO_ERROR;
}

uint32_t decod_locateBufferLogDrvInDaPrecise(const void* entry, uint32_t entryLength,
                                             uint16_t ldId, const uint8_t** ldEntry) {
    if (entry == nullptr || ldEntry == nullptr) return I2_RC_INVALID_PARAMETER;
    const uint8_t* found = nullptr;
    forEachLogDrv(static_cast<const uint8_t*>(entry), entryLength,
                  [&](const uint8_t* ld, uint64_t) {
                      if (readU16(ld, kLdIdOffset) != ldId) return false;
                      found = ld;
                      return true;
                  });
    if (found == nullptr) return I2_RC_NOT_FOUND;
    *ldEntry = found;
    return I2_RC_NO_ERROR;
}

uint32_t decod_locateBufferAxleInLogDrv(const void* ldEntry, uint16_t axleIndex,
                                        const uint8_t** axle) {
    if (ldEntry == nullptr || axle == nullptr) return I2_RC_INVALID_PARAMETER;
    const auto* ld = static_cast<const uint8_t*>(ldEntry);
    if (axleIndex >= readU16(ld, kLdAxleCountOffset)) return I2_RC_NOT_FOUND;
    const uint64_t size = logDrvEntrySize(ld);
    uint64_t at = DA_CFG_AXLES_OFFSET;
    for (uint32_t position = 0;; ++position) {
        if (at + DA_CFG_AXLE_HEADER_SIZE > size) return I2_RC_INVALID_LOGICAL_DRIVE_CONFIGURATION;
        const uint8_t* record = ld + at;
        const uint64_t recordSize =
            DA_CFG_AXLE_HEADER_SIZE + uint64_t{DA_CFG_MEMBER_SIZE} * readU16(record, 2);
        if (readU16(record, 0) != position || at + recordSize > size)
            return I2_RC_INVALID_LOGICAL_DRIVE_CONFIGURATION;
        if (position == axleIndex) {
            *axle = record;
            return I2_RC_NO_ERROR;
        }
        at += recordSize;
    }
}

uint32_t decod_getDiskArrayPhyDrvIds(const void* entry, uint32_t entryLength, uint16_t* ids,
                                     uint32_t capacity) {
    if (entry == nullptr || ids == nullptr) return 0;
    uint32_t written = 0;
    forEachDrive(static_cast<const uint8_t*>(entry), entryLength, [&](const uint8_t* drive) {
        if (written < capacity) ids[written++] = readU16(drive, kPdIdOffset);
    });
    return written;
}

}  // extern "C"
