// Disk array information, settings and transition drive replies.
#include "storage/decode/bytes.h"
#include "storage/decode/reply_walk.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/result_buffer.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// Settings records grow by 4 bytes for every word after the first of the
// list whose length k is the u16 at byte 46.
constexpr uint32_t kSettingsListCountOffset = 46;

uint64_t settingsRecordSize(const uint8_t* record) {
    const uint64_t k = readU16(record, kSettingsListCountOffset);
    return DA_SETTINGS_RECORD_SIZE + (k == 0 ? 0 : 4 * (k - 1));
}

// The transition drive reply's count, after its checks.
uint32_t transitionCount(const void* buffer, uint32_t bufferSize, ReplyData* reply,
                         uint32_t* count) {
    if (buffer == nullptr || openReply(buffer, bufferSize, reply) != I2_RC_NO_ERROR)
        return I2_RC_INVALID_DATA_BUFFER;
    if (reply->size < DA_TRANSITION_MIN_DATA_SIZE) return I2_RC_INVALID_DATA_BUFFER;
    *count = readU32(reply->begin, 0);
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

uint32_t decod_locateBufferNextArrayInfo(const void* buffer, uint32_t bufferSize, uint16_t id,
                                         const uint8_t** record) {
    return locateFixedRecord(buffer, bufferSize, DA_INFO_RECORD_SIZE, 0, id,
                             {I2_RC_DISK_ARRAY_NOT_FOUND, false}, record);
}

uint32_t decod_locateBufferDiskArraySettings(const void* buffer, uint32_t bufferSize,
                                             uint16_t id, const uint8_t** record) {
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    if (record == nullptr) return I2_RC_INVALID_PARAMETER;
    uint64_t at = 0;
    while (at + kSettingsListCountOffset + 2 <= reply.size) {
        const uint8_t* candidate = reply.begin + at;
        const uint64_t size = settingsRecordSize(candidate);
        if (at + size > reply.size) break;
        if (readU16(candidate, 0) >= id) {
            *record = candidate;
            return I2_RC_NO_ERROR;
        }
        at += size;
    }
    return I2_RC_DISK_ARRAY_NOT_FOUND;
}

uint32_t decod_getBufferCountArrayIDs(const void* buffer, uint32_t bufferSize, uint32_t* count,
                                      uint16_t* ids, uint32_t capacity) {
    if (count == nullptr) return I2_RC_INVALID_PARAMETER;
    *count = 0;
    if (ids == nullptr) return I2_RC_NO_ERROR;
    const uint8_t* record = nullptr;
    uint32_t next = 0;
    while (*count < capacity && next <= 0xFFFF &&
           decod_locateBufferNextArrayInfo(buffer, bufferSize, static_cast<uint16_t>(next),
                                           &record) == I2_RC_NO_ERROR) {
        const uint16_t id = readU16(record, 0);
        ids[(*count)++] = id;
        next = uint32_t{id} + 1;
    }
    return I2_RC_NO_ERROR;
}

uint32_t decod_getDANumOfTransitionPD(const void* buffer, uint32_t bufferSize, uint32_t* count) {
    if (count == nullptr) return I2_RC_INVALID_PARAMETER;
    *count = 0;
    ReplyData reply;
    return transitionCount(buffer, bufferSize, &reply, count);
}

uint32_t decod_locateDATransitionPD(const void* buffer, uint32_t bufferSize, uint32_t index,
                                    const uint8_t** record) {
    if (record == nullptr) return I2_RC_INVALID_PARAMETER;
    if (buffer == nullptr) return I2_RC_NOT_FOUND;
    ReplyData reply;
    if (openReply(buffer, bufferSize, &reply) != I2_RC_NO_ERROR) return I2_RC_INVALID_DATA_BUFFER;
    uint32_t count = 0;
    if (transitionCount(buffer, bufferSize, &reply, &count) != I2_RC_NO_ERROR)
        return I2_RC_NOT_FOUND;
    constexpr uint32_t kFirst = DA_TRANSITION_RECORDS_OFFSET - RESULT_BUFFER_HEADER_SIZE;
    if (kFirst + uint64_t{DA_TRANSITION_RECORD_SIZE} * count > reply.size)
        return I2_RC_INVALID_DATA_BUFFER;
    if (index >= count) return I2_RC_NOT_FOUND;
    *record = reply.begin + kFirst + uint64_t{DA_TRANSITION_RECORD_SIZE} * index;
    return I2_RC_NO_ERROR;
}

}  // extern "C"
