// Reply buffer validation and the count / locate pattern.
#include "storage/decode/reply_walk.h"

#include "storage/decode/bytes.h"
#include "tidecore/result_codes.h"
#include "tidecore/result_buffer.h"

namespace tidecore::decode {

namespace {

constexpr uint32_t kTagSize = 4;

// Calls VISIT(record, page, id) for every complete tagged record that holds
// an object id, in order, until VISIT returns true. Returns that record or
// nullptr.
template <typename Visit>
const uint8_t* walkTagged(const ReplyData& reply, Visit visit) {
    uint64_t offset = 0;
    while (offset + kTagSize <= reply.size) {
        const uint8_t* record = reply.begin + offset;
        const uint16_t page = readU16(record, 0);
        const uint16_t length = readU16(record, 2);
        const uint64_t next = offset + kTagSize + length;
        if (next > reply.size) break;  // truncated: its data runs past the end
        if (length >= 2 && visit(record, page, readU16(record, kTagSize))) return record;
        offset = next;
    }
    return nullptr;
}

}  // namespace

uint32_t openReply(const void* buffer, uint32_t bufferSize, ReplyData* reply) {
    if (buffer == nullptr) return I2_RC_INVALID_PARAMETER;
    if (bufferSize < RESULT_BUFFER_HEADER_SIZE) return I2_RC_INVALID_DATA_BUFFER;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const uint32_t dataSize = readU32(bytes, offsetof(ResultBufferHeader, rbh_u32DataSize));
    if (uint64_t{RESULT_BUFFER_HEADER_SIZE} + dataSize > bufferSize) return I2_RC_INVALID_DATA_BUFFER;
    *reply = ReplyData{bytes + RESULT_BUFFER_HEADER_SIZE, dataSize};
    return I2_RC_NO_ERROR;
}

uint32_t countTaggedObjects(const void* buffer, uint32_t bufferSize, uint32_t* count) {
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    if (count == nullptr) return I2_RC_INVALID_PARAMETER;
    uint32_t objects = 0;
    uint16_t previous = 0xFFFF;
    walkTagged(reply, [&](const uint8_t*, uint16_t, uint16_t id) {
        if (id != previous) ++objects;
        previous = id;
        return false;
    });
    *count = objects;
    return I2_RC_NO_ERROR;
}

uint32_t locateTaggedRecord(const void* buffer, uint32_t bufferSize, uint16_t page, uint16_t id,
                            const RecordSearch& search, const uint8_t** record) {
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    if (record == nullptr) return search.nullOutputCode;
    uint16_t foundId = 0;
    const uint8_t* found = walkTagged(reply, [&](const uint8_t*, uint16_t recordPage,
                                                 uint16_t recordId) {
        foundId = recordId;
        return recordPage == page && recordId >= id;
    });
    if (found == nullptr || (search.precise && foundId != id)) return search.notFoundCode;
    *record = found;
    return I2_RC_NO_ERROR;
}

uint32_t countFixedRecords(const void* buffer, uint32_t bufferSize, uint32_t recordSize,
                           bool wholeRecords, uint32_t* count) {
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    if (count == nullptr) return I2_RC_INVALID_PARAMETER;
    if (recordSize == 0) return I2_RC_PROGRAM_ERROR;
    if (wholeRecords && reply.size % recordSize != 0) return I2_RC_BUFFER_IS_TOO_SMALL;
    *count = reply.size / recordSize;
    return I2_RC_NO_ERROR;
}

uint32_t locateFixedRecord(const void* buffer, uint32_t bufferSize, uint32_t recordSize,
                           uint32_t idOffset, uint16_t id, const RecordSearch& search,
                           const uint8_t** record) {
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    if (record == nullptr) return search.nullOutputCode;
    if (recordSize == 0 || idOffset + 2 > recordSize) return I2_RC_PROGRAM_ERROR;
    for (uint64_t offset = 0; offset + recordSize <= reply.size; offset += recordSize) {
        const uint8_t* candidate = reply.begin + offset;
        const uint16_t candidateId = readU16(candidate, idOffset);
        if (candidateId < id) continue;
        if (search.precise && candidateId != id) return search.notFoundCode;
        *record = candidate;
        return I2_RC_NO_ERROR;
    }
    return search.notFoundCode;
}

}  // namespace tidecore::decode
