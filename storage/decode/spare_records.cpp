// Walking the spare records, which are of varying length.
#include "storage/decode/bytes.h"
#include "storage/decode/reply_walk.h"
#include "storage/decode/text_table.h"
#include "tidecore/decode_spare.h"
#include "tidecore/result_buffer.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

constexpr uint32_t kDedicatedBaseSize = 192;  // a dedicated spare is 192 + 4n bytes
constexpr uint32_t kFurtherDataSize = 76;     // after the array ids

// A spare record's length; 64 bits, since n is the device's u32.
uint64_t recordLength(const uint8_t* record) {
    const uint64_t arrays = readU32(record, offsetof(SpareInfoRecord, sir_u32NumArrays));
    if (readU8(record, offsetof(SpareInfoRecord, sir_u8SpareType)) == SPARE_TYPE_DEDICATED &&
        arrays >= 2) {
        return kDedicatedBaseSize + 4 * arrays;
    }
    return SPARE_RECORD_SIZE;
}

// Walks the whole records from byte 64 in order and returns the first at
// whose offset (from the start of the buffer) MATCH(record, offset) holds.
template <typename Match>
uint32_t walkSpares(const void* buffer, uint32_t bufferSize, const SpareInfoRecord** record,
                    uint32_t* length, uint32_t notFound, Match match) {
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    if (record == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const uint64_t end = uint64_t{RESULT_BUFFER_HEADER_SIZE} + reply.size;
    uint64_t offset = RESULT_BUFFER_HEADER_SIZE;
    while (offset + SPARE_RECORD_FIXED_SIZE < end) {
        const uint8_t* candidate = bytes + offset;
        const uint64_t size = recordLength(candidate);
        if (offset + size > end) break;
        if (match(candidate, offset, size)) {
            *record = reinterpret_cast<const SpareInfoRecord*>(candidate);
            *length = static_cast<uint32_t>(size);
            return I2_RC_NO_ERROR;
        }
        offset += size;
    }
    return notFound;
}

// Whether the record lists ARRAYID among the disk arrays it is dedicated
// to; only the id slots that lie inside the record are read.
bool listsArray(const uint8_t* record, uint64_t size, uint32_t arrayId) {
    const uint64_t slots = (size - offsetof(SpareInfoRecord, sir_au32ArrayIds) - kFurtherDataSize) / 4;
    uint64_t arrays = readU32(record, offsetof(SpareInfoRecord, sir_u32NumArrays));
    if (arrays > slots) arrays = slots;
    for (uint64_t i = 0; i < arrays; ++i) {
        if (readU32(record, offsetof(SpareInfoRecord, sir_au32ArrayIds) + 4 * i) == arrayId) {
            return true;
        }
    }
    return false;
}

}  // namespace

static_assert(SPARE_RECORD_SIZE == kDedicatedBaseSize + 4);
static_assert(offsetof(SpareInfoRecord, sir_au32ArrayIds) + 4 + kFurtherDataSize ==
              SPARE_RECORD_SIZE);

extern "C" {

uint32_t decod_locateBufferNextSpareInfo(const void* buffer, uint32_t bufferSize, uint32_t after,
                                         const SpareInfoRecord** record, uint32_t* length) {
    return walkSpares(buffer, bufferSize, record, length, I2_RC_NOT_FOUND,
                      [&](const uint8_t*, uint64_t offset, uint64_t) { return offset > after; });
}

uint32_t decod_locateBufferSpareInfo(const void* buffer, uint32_t bufferSize, uint32_t id,
                                     const SpareInfoRecord** record, uint32_t* length) {
    return walkSpares(buffer, bufferSize, record, length, I2_RC_SPARE_NOT_FOUND,
                      [&](const uint8_t* candidate, uint64_t, uint64_t) {
                          return readU16(candidate, offsetof(SpareInfoRecord, sir_u16SpareId)) >= id;
                      });
}

uint32_t decod_getBufferCountSpareInfo(const void* buffer, uint32_t bufferSize, uint32_t* count) {
    if (count == nullptr) return I2_RC_INVALID_PARAMETER;
    uint32_t found = 0;
    const SpareInfoRecord* record = nullptr;
    uint32_t length = 0;
    const uint32_t result = walkSpares(buffer, bufferSize, &record, &length, I2_RC_NOT_FOUND,
                                       [&](const uint8_t*, uint64_t, uint64_t) {
                                           ++found;
                                           return false;
                                       });
    if (result != I2_RC_NOT_FOUND) return result;
    *count = found;
    return I2_RC_NO_ERROR;
}

uint32_t decod_locateBufferNextSpareInfoOfArray(const void* buffer, uint32_t bufferSize,
                                                uint32_t after, uint32_t arrayId,
                                                const SpareInfoRecord** record,
                                                uint32_t* length) {
    const uint32_t result = walkSpares(
        buffer, bufferSize, record, length, I2_RC_NOT_FOUND,
        [&](const uint8_t* candidate, uint64_t offset, uint64_t size) {
            if (offset <= after) return false;
            return readU8(candidate, offsetof(SpareInfoRecord, sir_u8SpareType)) ==
                       SPARE_TYPE_GLOBAL ||
                   listsArray(candidate, size, arrayId);
        });
    return result == I2_RC_NO_ERROR ? result : I2_RC_NOT_FOUND;
}

const char* decod_getStringSpareType(uint32_t type) {
    static constexpr const char* const kTypes[] = {nullptr, nullptr, "Dedicated", "Global"};
    return tableText(kTypes, type);
}

int decod_isSpareTemporary(uint32_t flags) { return (flags & 0x20000u) != 0; }

int decod_isSpareDedicated(uint32_t type) { return type == SPARE_TYPE_DEDICATED; }

}  // extern "C"
