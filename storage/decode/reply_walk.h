// The counting and locating pattern shared by every decoder family.
//
// A reply buffer is a 64-byte ResultBufferHeader followed by its data; the
// header's data size (byte 36) says how many bytes follow. Nothing outside
// [64, 64 + data size) of the caller's buffer is ever read, whatever the
// device put there.
//
// Two record layouts follow the header:
//  - tagged records: u16 page, u16 length, then `length` bytes of data whose
//    first u16 is the object id; the next record starts 4 + length bytes on.
//  - fixed arrays: records of one size end to end.
#pragma once

#include <cstdint>

#include "storage/decode/bytes.h"
#include "tidecore/result_codes.h"

namespace tidecore::decode {

// The data part of a validated reply buffer.
struct ReplyData {
    const uint8_t* begin;  // byte 64 of the caller's buffer
    uint32_t size;         // data size from the header
};

// Validates a reply buffer in the library's order: null buffer 0x402; a
// buffer shorter than 64 bytes or than 64 + its data size 0x406.
uint32_t openReply(const void* buffer, uint32_t bufferSize, ReplyData* reply);

// Replies handed over without their buffer size (the iSCSI, enclosure and
// SAS readers): the header's data size is the only bound, and the caller's
// buffer holds at least 64 + that many bytes.
inline uint32_t headerDataSize(const void* buffer) { return readU32(buffer, 36); }

// True when LENGTH bytes at OFFSET (counted from the buffer start) end inside
// the header and its DATASIZE bytes of data.
inline bool endsInData(uint32_t dataSize, uint64_t offset, uint64_t length) {
    return offset + length <= uint64_t{64} + dataSize;
}

// True when the tagged RECORD (pointed at its 4-byte tag) holds WIDTH bytes at
// OFFSET, counted from the tag, within its own length.
inline bool taggedRecordHolds(const void* record, uint64_t offset, uint64_t width) {
    return uint64_t{4} + readU16(record, 2) >= offset + width;
}

// How a family finds its records.
struct RecordSearch {
    uint32_t notFoundCode;  // the family's not-found code (0x100 when it has none)
    bool precise;           // the id must equal the wanted one, not just reach it
    uint32_t nullOutputCode = I2_RC_INVALID_PARAMETER;
};

// Tagged records. The count is the number of object-id changes from one
// complete record to the next, starting from the id 0xFFFF; records of length
// 0 (and 1, which cannot hold an id) are skipped, and a record whose data runs
// past the end of the data is not counted.
uint32_t countTaggedObjects(const void* buffer, uint32_t bufferSize, uint32_t* count);

// The first complete tagged record of PAGE whose object id is at least ID (or
// equal to it when precise); *record points at its 4-byte tag.
uint32_t locateTaggedRecord(const void* buffer, uint32_t bufferSize, uint16_t page, uint16_t id,
                            const RecordSearch& search, const uint8_t** record);

// Fixed arrays. The count is data size / record size; with wholeRecords a
// data size that is not a multiple of the record size gives 0x107.
uint32_t countFixedRecords(const void* buffer, uint32_t bufferSize, uint32_t recordSize,
                           bool wholeRecords, uint32_t* count);

// The first whole fixed record whose u16 id at ID_OFFSET is at least ID (or
// equal to it when precise).
uint32_t locateFixedRecord(const void* buffer, uint32_t bufferSize, uint32_t recordSize,
                           uint32_t idOffset, uint16_t id, const RecordSearch& search,
                           const uint8_t** record);

}  // namespace tidecore::decode
