// Migration progress, statistics and performance replies.
#include "storage/decode/bytes.h"
#include "storage/decode/reply_walk.h"
#include "tidecore/decode_migration_stats.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

constexpr uint32_t kMigrationRecordSize = 160;
// The bytes before the records hold the u16 count words, so a reply shorter than this is refused
// before any count is read.
constexpr uint32_t kRecordsAt = 8;  // statistics and performance records, from the data start

// How a statistics reply of one type keys its records.
struct StatsLayout {
    uint32_t recordSize;
    bool wideKey;  // u16 key, else the record's first byte
};

// Picks record size and key width by type, and returns false for an unknown one. Type 2 also reads
// the u16 at offset 2, so the caller must first have checked that the reply is long enough.
bool statsLayout(const ReplyData& reply, uint8_t type, StatsLayout* layout) {
    switch (type) {
        case STATS_TYPE_1: *layout = {104, false}; return true;
        case STATS_TYPE_2:
            *layout = readU16(reply.begin, 2) == 256 ? StatsLayout{256, true}
                                                      : StatsLayout{96, false};
            return true;
        case STATS_TYPE_3: *layout = {96, false}; return true;
        default: return false;
    }
}

// Counts of statistics or performance replies: COUNTAT maps a type to the
// data offset of its u16 count word, or to -1 for a type the reply lacks.
template <typename CountAt>
uint32_t countStats(const void* buffer, uint32_t bufferSize, uint8_t type, uint32_t* count,
                    CountAt countAt) {
    // The order of the checks decides the result: a reply that does not open is reported before a
    // null count, and a bad type only after the count has been set to 0.
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    if (count == nullptr) return I2_RC_INVALID_PARAMETER;
    *count = 0;
    // An empty reply is a valid answer of zero records, whatever the type. A reply of 1 to 7
    // bytes, by contrast, is refused below as a bad buffer.
    if (reply.size == 0) return I2_RC_NO_ERROR;
    const int at = countAt(type);
    if (at < 0) return I2_RC_INVALID_PARAMETER;
    if (reply.size < kRecordsAt) return I2_RC_INVALID_DATA_BUFFER;
    *count = readU16(reply.begin, at);
    return I2_RC_NO_ERROR;
}

// Finds a record by position in a reply that stores all type 1 records first and the type 2
// records right behind them. The callers supply the record size for each type, and every failure
// gives the same result code.
uint32_t locatePerf(const void* buffer, uint32_t bufferSize, uint32_t index, uint8_t type,
                    uint32_t firstSize, uint32_t secondSize, const uint8_t** record) {
    ReplyData reply;
    if (openReply(buffer, bufferSize, &reply) != I2_RC_NO_ERROR || record == nullptr ||
        reply.size < kRecordsAt) {
        return I2_RC_INVALID_PARAMETER;
    }
    // The two header words count the type 1 and type 2 records, the same words
    // decod_getBufferCountPerfStats reports.
    const uint32_t first = readU16(reply.begin, 0), second = readU16(reply.begin, 2);
    uint64_t offset = 0, size = 0;
    if (type == 1 && index < first) {
        offset = kRecordsAt + uint64_t{firstSize} * index, size = firstSize;
    } else if (type == 2 && index < second) {
        // All type 1 records are skipped first, even when only type 2 is wanted. With sizes 40 and
        // 32, three type 1 records and index 1, the offset is 8 + 120 + 32 = 160.
        offset = kRecordsAt + uint64_t{firstSize} * first + uint64_t{secondSize} * index;
        size = secondSize;
    } else {
        return I2_RC_INVALID_PARAMETER;
    }
    // The counts come from the reply itself and may promise more than it holds, so the record's
    // end is checked against the real size.
    if (offset + size > reply.size) return I2_RC_INVALID_PARAMETER;
    *record = reply.begin + offset;
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

uint32_t decod_getBufferCountMigrationProg(const void* buffer, uint32_t bufferSize,
                                           uint32_t* count) {
    return countFixedRecords(buffer, bufferSize, kMigrationRecordSize, false, count);
}

uint32_t decod_locateBufferMigrationProg(const void* buffer, uint32_t bufferSize, uint16_t id,
                                         const uint8_t** record) {
    return locateFixedRecord(buffer, bufferSize, kMigrationRecordSize, 0, id,
                             RecordSearch{I2_RC_NOT_FOUND, false}, record);
}

// Types 1 to 3 all keep their count in the first header word, so the type is only checked here,
// not used to choose a word.
uint32_t decod_getBufferCountStats(const void* buffer, uint32_t bufferSize, uint8_t type,
                                   uint32_t* count) {
    return countStats(buffer, bufferSize, type, count,
                      [](uint8_t t) { return t >= 1 && t <= 3 ? 0 : -1; });
}

// Returns the first record whose key is at or above id, not just an exact match. With keys 1, 4
// and 7, id 2 finds 4, so a caller can step through ascending keys by asking for the last key plus
// one.
uint32_t decod_locateBufferStatistics(const void* buffer, uint32_t bufferSize, uint32_t id,
                                      uint8_t type, const uint8_t** record) {
    ReplyData reply;
    StatsLayout layout{};
    // The size test must stand before statsLayout, which reads header bytes for type 2.
    if (openReply(buffer, bufferSize, &reply) != I2_RC_NO_ERROR || record == nullptr ||
        reply.size < kRecordsAt || !statsLayout(reply, type, &layout)) {
        return I2_RC_NOT_FOUND;
    }
    const uint32_t n = readU16(reply.begin, 0);
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t offset = kRecordsAt + i * layout.recordSize;
        // A record cut off by the end of the reply ends the search, because the ones after it
        // would lie further out still.
        if (offset + layout.recordSize > reply.size) break;
        const uint8_t* candidate = reply.begin + offset;
        const uint32_t key = layout.wideKey ? readU16(candidate, 0) : candidate[0];
        if (key >= id) {
            *record = candidate;
            return I2_RC_NO_ERROR;
        }
    }
    return I2_RC_NOT_FOUND;
}

uint32_t decod_getBufferCountPerfStats(const void* buffer, uint32_t bufferSize, uint8_t type,
                                       uint32_t* count) {
    // Type 1 counts sit at offset 0 and type 2 counts at offset 2. Other types map to -1, which
    // countStats turns into an invalid parameter.
    return countStats(buffer, bufferSize, type, count,
                      [](uint8_t t) { return t == 1 ? 0 : t == 2 ? 2 : -1; });
}

uint32_t decod_locateBufferPerfStats(const void* buffer, uint32_t bufferSize, uint32_t index,
                                     uint8_t type, const uint8_t** record) {
    return locatePerf(buffer, bufferSize, index, type, 40, 32, record);
}

// Same search as the plain variant but for larger records, 64 and 56 bytes. The sizes must fit the
// reply, since the type 1 size also sets where type 2 begins.
uint32_t decod_locateBufferPerfStatsExt(const void* buffer, uint32_t bufferSize, uint32_t index,
                                        uint8_t type, const uint8_t** record) {
    return locatePerf(buffer, bufferSize, index, type, 64, 56, record);
}

// The two unnamed parameters are ignored. The record is chosen by index and type alone, with the
// same sizes as the plain variant.
uint32_t decod_locateBufferPerfStatsPrecise(const void* buffer, uint32_t bufferSize, uint32_t,
                                            uint32_t index, uint32_t, uint8_t type,
                                            const uint8_t** record) {
    return locatePerf(buffer, bufferSize, index, type, 40, 32, record);
}

}  // extern "C"
