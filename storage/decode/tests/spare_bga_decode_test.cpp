// Spare record walks, progress counts, activity and schedule texts, and the
// schedule list walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reply_fixture.h"
#include "tidecore/bga_schedule.h"
#include "tidecore/decode_bga.h"
#include "tidecore/decode_spare.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::Bytes;
using decode_test::Reply;

// A spare record of its own length: 196 bytes, or 192 + 4n for a dedicated
// spare of n >= 2 arrays. CLAIMED, when given, is the n written, which may
// name more ids than ARRAYS holds; the record then holds ARRAYS only.
Bytes spare(uint16_t id, uint8_t type, std::vector<uint32_t> arrays, int64_t claimed = -1) {
    const size_t n = arrays.size();
    const size_t length = type == SPARE_TYPE_DEDICATED && n >= 2 ? 192 + 4 * n : 196;
    Bytes record(length);
    record.u16(32, id).u8(40, type).u32(48, static_cast<uint32_t>(claimed >= 0 ? claimed : n));
    for (size_t i = 0; i < arrays.size() && 116 + 4 * i + 4 <= length; ++i) {
        record.u32(116 + 4 * i, arrays[i]);
    }
    return record;
}

// Offsets of the records the walk visits, with their lengths.
std::vector<std::pair<size_t, uint32_t>> walk(const Reply& reply, int arrayId = -1) {
    std::vector<std::pair<size_t, uint32_t>> found;
    const SpareInfoRecord* record = nullptr;
    uint32_t length = 0;
    uint32_t after = 0;
    for (;;) {
        const uint32_t result =
            arrayId < 0 ? decod_locateBufferNextSpareInfo(reply.data(), reply.size(), after, &record, &length)
                        : decod_locateBufferNextSpareInfoOfArray(reply.data(), reply.size(), after,
                                                                 static_cast<uint32_t>(arrayId), &record,
                                                                 &length);
        if (result != 0) {
            EXPECT_EQ(result, I2_RC_NOT_FOUND);
            return found;
        }
        after = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(record) - reply.data());
        found.emplace_back(after, length);
    }
}

using Walk = std::vector<std::pair<size_t, uint32_t>>;

TEST(SpareRecords, WalksGlobalAndDedicatedSpares) {
    Reply reply;
    reply.add(spare(0, SPARE_TYPE_GLOBAL, {}));
    reply.add(spare(1, SPARE_TYPE_GLOBAL, {}));
    EXPECT_EQ(walk(reply), (Walk{{64, 196}, {260, 196}}));

    reply.add(spare(2, SPARE_TYPE_DEDICATED, {7}));            // one array: 196
    reply.add(spare(3, SPARE_TYPE_DEDICATED, {4, 7, 9}));      // three arrays: 204
    reply.add(spare(5, SPARE_TYPE_DEDICATED, {4}));
    EXPECT_EQ(walk(reply), (Walk{{64, 196}, {260, 196}, {456, 196}, {652, 204}, {856, 196}}));
    uint32_t count = 0;
    EXPECT_EQ(decod_getBufferCountSpareInfo(reply.data(), reply.size(), &count), 0u);
    EXPECT_EQ(count, 5u);

    // Of array 7: the globals, the spare of 7 alone and the one of 4, 7 and 9.
    EXPECT_EQ(walk(reply, 7), (Walk{{64, 196}, {260, 196}, {456, 196}, {652, 204}}));
    // Of array 4: the globals, the one of three arrays and the last.
    EXPECT_EQ(walk(reply, 4), (Walk{{64, 196}, {260, 196}, {652, 204}, {856, 196}}));

    const SpareInfoRecord* record = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(decod_locateBufferSpareInfo(reply.data(), reply.size(), 4, &record, &length), 0u);
    EXPECT_EQ(record->sir_u16SpareId, 5);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(record) - reply.data(), 856);
    EXPECT_EQ(decod_locateBufferSpareInfo(reply.data(), reply.size(), 6, &record, &length),
              I2_RC_SPARE_NOT_FOUND);
}

TEST(SpareRecords, ATruncatedOrImpossibleRecordEndsTheWalk) {
    struct Case {
        const char* name;
        Bytes last;
        size_t cut;
    } cases[] = {
        {"last record one byte short", spare(9, SPARE_TYPE_GLOBAL, {}), 1},
        {"only its fixed part", spare(9, SPARE_TYPE_DEDICATED, {1, 2}), 200 - 120},
        {"fixed part cut", spare(9, SPARE_TYPE_GLOBAL, {}), 196 - 119},
        // 192 + 4n would wrap to 188 in 32 bits and walk on into nonsense
        {"dedicated to 2^32 - 1 arrays", spare(9, SPARE_TYPE_DEDICATED, {}, 0xFFFFFFFFu), 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply;
        reply.add(spare(0, SPARE_TYPE_GLOBAL, {}));
        reply.add(c.last);
        reply.truncate(c.cut);
        EXPECT_EQ(walk(reply), (Walk{{64, 196}}));
        uint32_t count = 0;
        EXPECT_EQ(decod_getBufferCountSpareInfo(reply.data(), reply.size(), &count), 0u);
        EXPECT_EQ(count, 1u);
        const SpareInfoRecord* record = nullptr;
        uint32_t length = 0;
        EXPECT_EQ(decod_locateBufferSpareInfo(reply.data(), reply.size(), 9, &record, &length),
                  I2_RC_SPARE_NOT_FOUND);
    }
}

TEST(SpareRecords, ArrayIdsAreReadOnlyInsideTheRecord) {
    // A record of an unknown type that claims 1000 arrays is 196 bytes long:
    // only its one id slot may be read, and it is the last thing in the buffer.
    Reply reply;
    reply.add(spare(0, 0, {5}, 1000));
    EXPECT_EQ(walk(reply, 5), (Walk{{64, 196}}));
    EXPECT_EQ(walk(reply, 6), Walk{});
}

TEST(SpareRecords, EmptyAndInvalidReplies) {
    Reply empty;
    uint32_t count = 9;
    EXPECT_EQ(decod_getBufferCountSpareInfo(empty.data(), empty.size(), &count), 0u);
    EXPECT_EQ(count, 0u);
    const SpareInfoRecord* record = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(decod_locateBufferSpareInfo(empty.data(), empty.size(), 0, &record, &length),
              I2_RC_SPARE_NOT_FOUND);
    EXPECT_EQ(decod_locateBufferNextSpareInfo(empty.data(), empty.size(), 0, &record, &length),
              I2_RC_NOT_FOUND);

    Reply reply;
    reply.add(spare(0, SPARE_TYPE_GLOBAL, {}));
    count = 9;
    EXPECT_EQ(decod_getBufferCountSpareInfo(nullptr, 260, &count), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(decod_getBufferCountSpareInfo(reply.data(), reply.size() - 1, &count),
              I2_RC_INVALID_DATA_BUFFER);
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(decod_getBufferCountSpareInfo(reply.data(), reply.size(), nullptr), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(decod_locateBufferNextSpareInfo(reply.data(), reply.size(), 0, nullptr, &length),
              I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(decod_locateBufferNextSpareInfoOfArray(nullptr, 260, 0, 0, &record, &length), I2_RC_NOT_FOUND);
    EXPECT_EQ(decod_locateBufferNextSpareInfoOfArray(reply.data(), reply.size(), 0, 0, nullptr, &length),
              I2_RC_NOT_FOUND);
    EXPECT_EQ(record, nullptr);
}

TEST(SpareText, TypesAndFlags) {
    EXPECT_STREQ(decod_getStringSpareType(3), "Global");
    EXPECT_STREQ(decod_getStringSpareType(2), "Dedicated");
    EXPECT_STREQ(decod_getStringSpareType(1), "Unknown");
    EXPECT_STREQ(decod_getStringSpareType(4), "Unknown");
    EXPECT_TRUE(decod_isSpareTemporary(0x20000));
    EXPECT_FALSE(decod_isSpareTemporary(0x10000));
    EXPECT_TRUE(decod_isSpareDedicated(2));
    EXPECT_FALSE(decod_isSpareDedicated(3));
}

TEST(BgaProgress, CountsByRecordSize) {
    using Count = uint32_t (*)(const void*, uint32_t, uint32_t*);
    struct Family {
        const char* name;
        Count count;
        uint32_t recordSize;
    } families[] = {
        {"rebuild progress", decod_getBufferCountRebuildProgress, 24},
        {"rebuild remaining time", decod_getBufferCountRebuildRemainingTime, 32},
        {"initialisation progress", decod_getBufferCountLdiProgress, 8},
        {"initialisation remaining time", decod_getBufferCountLdiRemainingTime, 11},
        {"synchronisation progress", decod_getBufferCountSynchProgress, 8},
        {"synchronisation remaining time", decode_getBufferCountSynchRemainingTime, 11},
        {"redundancy check progress", decod_getBufferCountRCProgress, 8},
        {"redundancy check remaining time", decod_getBufferCountRCRemainingTime, 11},
        {"spare check progress", decod_getBufferCountSCProgress, 8},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        Reply reply;
        reply.add(Bytes(3 * f.recordSize));
        uint32_t count = 0;
        EXPECT_EQ(f.count(reply.data(), reply.size(), &count), 0u);
        EXPECT_EQ(count, 3u);
        reply.truncate(1);
        EXPECT_EQ(f.count(reply.data(), reply.size(), &count), I2_RC_INVALID_DATA_BUFFER);
        EXPECT_EQ(f.count(reply.data(), reply.size() - 1, &count), I2_RC_BUFFER_IS_TOO_SMALL);
        EXPECT_EQ(f.count(nullptr, 64, &count), I2_RC_INVALID_PARAMETER);
        EXPECT_EQ(count, 3u);
    }
    Reply rebuild;
    rebuild.add(Bytes(48));
    uint32_t count = 0;
    EXPECT_EQ(decod_getBufferCountRebuildProgress(rebuild.data(), rebuild.size(), &count), 0u);
    EXPECT_EQ(count, 2u);
    rebuild.add(Bytes(2));
    EXPECT_EQ(decod_getBufferCountRebuildProgress(rebuild.data(), rebuild.size(), &count),
              I2_RC_INVALID_DATA_BUFFER);
}

TEST(BgaText, ActivityTexts) {
    struct Case {
        uint32_t code;
        const char *state, *rebuild, *spareCheck;
    } cases[] = {
        {0, "Inactive", "Rebuild", "Unknown"},   {1, "Running", "Transition", "Active"},
        {2, "Aborted", "PDM", "Healthy"},        {3, "Paused", "Unknown", "Sick"},
        {4, "Auto-Paused", "Unknown", "Not Checked"}, {5, "Unknown", "Unknown", "Unknown"},
        {15, "Unknown", "Unknown", "Unknown"},   {16, "Queued", "Unknown", "Unknown"},
        {17, "Queued-Paused", "Unknown", "Unknown"}, {18, "Yielded", "Unknown", "Unknown"},
        {19, "Completed", "Unknown", "Unknown"}, {20, "Unknown", "Unknown", "Unknown"},
        {0x110, "Queued", "Unknown", "Unknown"}, {0x301, "Running", "Transition", "Active"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(decod_getStringBGAState(c.code), c.state);
        EXPECT_STREQ(decod_getStringRebuildType(c.code), c.rebuild);
        EXPECT_STREQ(decod_getStringSCStatus(c.code), c.spareCheck);
    }
}

TEST(BgaText, ScheduleTexts) {
    char text[48];
    EXPECT_EQ(decod_getStringBgaSchSt(text, 3 * 60 + 5), 5);
    EXPECT_STREQ(text, "03:05");
    EXPECT_STREQ(decod_getStringBgaSchRec(3), "Monthly");
    EXPECT_STREQ(decod_getStringBgaSchRec(0), "Unknown");
    EXPECT_EQ(decod_getStringBgaSchDay(text, 0x45), 0u);
    EXPECT_STREQ(text, "Sun,Tues,Sat");
    EXPECT_EQ(decod_getStringBgaSchDay(text, 0x7F), 0u);
    EXPECT_STREQ(text, "Sun,Mon,Tues,Wed,Thur,Fri,Sat");
    EXPECT_EQ(decod_getStringBgaSchDay(text, 0x80), I2_RC_INVALID_SETTING_PARAMETERS);
    EXPECT_STREQ(text, "Sun,Mon,Tues,Wed,Thur,Fri,Sat");
    EXPECT_EQ(decod_getStringBgaSchMonth(text, 0x555), 0u);
    EXPECT_STREQ(text, "Jan,Mar,May,Jul,Sep,Nov");
    EXPECT_EQ(decod_getStringBgaSchMonth(text, 0xFFF), 0u);
    EXPECT_EQ(strlen(text), 47u);
    EXPECT_EQ(decod_getStringBgaSchMonth(text, 0), I2_RC_INVALID_SETTING_PARAMETERS);
    EXPECT_STREQ(decod_getStringWeekDay(4), "Thur");
    EXPECT_STREQ(decod_getStringWeekDay(7), "Unknown");
    EXPECT_STREQ(decod_getStringWeekNo(4), "Last");
    EXPECT_STREQ(decod_getStringBgaSchType(2), "BatteryRecondition");
    EXPECT_STREQ(decod_getStringBgaSchType(4), "Unknown");
}

// A schedule list: the header with its per-type counts, then the records.
struct ScheduleList {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(56, 0);
    size_t add(uint8_t type, uint16_t drives = 0, size_t length = 0) {
        const size_t at = bytes.size();
        if (length == 0) length = type == 1 ? std::max<size_t>(44, 40 + 2 * drives) : 36;
        bytes.resize(at + length, 0);
        bytes[at] = type;
        if (type == 1 && length >= 40) std::memcpy(&bytes[at + 38], &drives, 2);
        return at;
    }
    void counts(std::initializer_list<uint8_t> perType) {
        std::copy(perType.begin(), perType.end(), bytes.begin() + 43);
    }
    std::vector<size_t> walk(uint32_t length = 0) const {
        if (length == 0) length = static_cast<uint32_t>(bytes.size());
        std::vector<size_t> found;
        const uint8_t* record = nullptr;
        uint32_t after = 0;
        while (bgaschd_locateNextSchedule(bytes.data(), length, after, &record) == 0) {
            after = static_cast<uint32_t>(record - bytes.data());
            found.push_back(after);
        }
        return found;
    }
};

TEST(BgaScheduleWalk, RecordsByTypeAndCount) {
    ScheduleList list;
    list.add(BGA_SCHEDULE_MP);
    list.add(BGA_SCHEDULE_RC, 3);  // 46 bytes
    list.counts({1, 1});
    EXPECT_EQ(list.walk(), (std::vector<size_t>{56, 92}));

    list.counts({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(list.walk(), std::vector<size_t>{});

    // An unknown type is stepped over as 36 bytes; an RC of one drive is 44.
    ScheduleList mixed;
    mixed.add(BGA_SCHEDULE_BRC);
    mixed.add(9);
    mixed.add(BGA_SCHEDULE_RC, 1);
    mixed.add(BGA_SCHEDULE_RC, 0);
    mixed.add(BGA_SCHEDULE_PSOFF);
    mixed.counts({0, 2, 1, 0, 0, 1});
    EXPECT_EQ(mixed.walk(), (std::vector<size_t>{56, 128, 172, 216}));
    // The counts end the walk before records they do not count.
    mixed.counts({0, 1, 1, 0, 0, 0});
    EXPECT_EQ(mixed.walk(), (std::vector<size_t>{56, 128}));
}

TEST(BgaScheduleWalk, ShortListsAndTruncatedRecords) {
    ScheduleList list;
    list.add(BGA_SCHEDULE_MP);
    list.counts({1});
    const uint8_t* record = nullptr;
    EXPECT_EQ(bgaschd_locateNextSchedule(list.bytes.data(), 56, 0, &record), I2_RC_NOT_FOUND);
    EXPECT_EQ(bgaschd_locateNextSchedule(list.bytes.data(), 92, 0, nullptr), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(list.walk(91), std::vector<size_t>{});  // the MP record does not fit

    // An RC record that claims 20 drives (80 bytes) in a list that ends after 60.
    ScheduleList rc;
    rc.add(BGA_SCHEDULE_RC, 20, 60);
    rc.counts({0, 1});
    EXPECT_EQ(rc.walk(), std::vector<size_t>{});
    rc.bytes.resize(56 + 80);
    EXPECT_EQ(rc.walk(), std::vector<size_t>{56});
}

}  // namespace
