// Migration progress, statistics and performance replies.
#include <gtest/gtest.h>

#include "reply_fixture.h"
#include "tidecore/decode_migration_stats.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::ReplyBuffer;

// Records are 160 bytes and start after the 64-byte header, so 330 data bytes give 330 / 160 = 2
// whole records and 10 bytes that count for nothing. Each record begins with its 16-bit key, here
// 3 and 8.
TEST(MigrationProgress, WholeRecordsOnly) {
    ReplyBuffer reply(330);
    reply.u16(64, 3).u16(64 + 160, 8);
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountMigrationProg(reply.data(), reply.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 2u);
    const uint8_t* record = nullptr;
    // Key 4 is not in the reply; the lookup moves on to the next higher key, 8, in the second
    // record.
    ASSERT_EQ(decod_locateBufferMigrationProg(reply.data(), reply.size(), 4, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(reply.at(record), 64 + 160);
    // Key 9 lies above the highest one present, so there is no record to move on to.
    EXPECT_EQ(decod_locateBufferMigrationProg(reply.data(), reply.size(), 9, &record),
              I2_RC_NOT_FOUND);
    // One byte less than the reply announces is refused outright instead of being counted as fewer
    // records.
    EXPECT_EQ(decod_getBufferCountMigrationProg(reply.data(), reply.size() - 1, &count),
              I2_RC_INVALID_DATA_BUFFER);
    EXPECT_EQ(decod_getBufferCountMigrationProg(nullptr, 0, &count), I2_RC_INVALID_PARAMETER);

    reply.setDataSize(159);  // part of one record
    // Key 0 lies below the 3 written at offset 64, so the miss comes from the data size alone: 159
    // is one byte short of a record.
    EXPECT_EQ(decod_locateBufferMigrationProg(reply.data(), reply.size(), 0, &record),
              I2_RC_NOT_FOUND);
}

// Two 16-bit counts open the data, 5 at offset 64 and 6 at 66. The plain count gives the first for
// types 1 to 3; the performance count picks the first for type 1, the second for type 2, and
// refuses type 3.
TEST(Statistics, CountsByType) {
    ReplyBuffer reply(8);
    reply.u16(64, 5).u16(66, 6);
    uint32_t count = 9;
    struct Case {
        uint8_t type;
        uint32_t stats, perf;
        uint32_t statsResult, perfResult;
    } cases[] = {
        {1, 5, 5, 0, 0},
        {2, 5, 6, 0, 0},
        {3, 5, 0, 0, I2_RC_INVALID_PARAMETER},
        {0, 0, 0, I2_RC_INVALID_PARAMETER, I2_RC_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decod_getBufferCountStats(reply.data(), reply.size(), c.type, &count),
                  c.statsResult);
        EXPECT_EQ(count, c.stats) << int(c.type);
        EXPECT_EQ(decod_getBufferCountPerfStats(reply.data(), reply.size(), c.type, &count),
                  c.perfResult);
        // A refused call also clears the count: for type 3 it comes in as 5 from the call before
        // and leaves as 0.
        EXPECT_EQ(count, c.perf) << int(c.type);
    }
    ReplyBuffer empty(0);
    // Set to a non-zero value again, so that the 0 below must have been written by the call.
    count = 9;
    // With no data the result is a count of 0 and no error, even for type 7, which the table above
    // does not list.
    EXPECT_EQ(decod_getBufferCountStats(empty.data(), empty.size(), 7, &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 0u);
    // 63 bytes cannot hold the 64-byte header.
    EXPECT_EQ(decod_getBufferCountStats(empty.data(), 63, 1, &count), I2_RC_INVALID_DATA_BUFFER);
}

TEST(Statistics, LocateByKeyWithinTheData) {
    // Type 1: 104-byte records keyed by their first byte.
    ReplyBuffer reply(8 + 104 * 3);
    // The records follow the 8 bytes that hold the counts, so they start at 72 and 176. The count
    // is 2 although the data has room for three.
    reply.u16(64, 2).u8(72, 3).u8(72 + 104, 6);
    const uint8_t* record = nullptr;
    ASSERT_EQ(decod_locateBufferStatistics(reply.data(), reply.size(), 4, 1, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(reply.at(record), 72 + 104);
    EXPECT_EQ(decod_locateBufferStatistics(reply.data(), reply.size(), 7, 1, &record),
              I2_RC_NOT_FOUND);
    // An unknown type reads as "not found" here, while the count calls above answer an unknown
    // type with "invalid parameter".
    EXPECT_EQ(decod_locateBufferStatistics(reply.data(), reply.size(), 0, 4, &record),
              I2_RC_NOT_FOUND);
    // The count names more records than the data holds: only whole ones count.
    reply.u16(64, 3).u8(72 + 208, 9);
    // 258 bytes remain after the counts, which is two records and 50 bytes. Key 9 sits in that cut
    // third record and must not be found.
    reply.setDataSize(8 + 104 * 2 + 50);
    EXPECT_EQ(decod_locateBufferStatistics(reply.data(), reply.size(), 7, 1, &record),
              I2_RC_NOT_FOUND);

    // Type 2: 256-byte records with u16 keys when byte 66 says 256, else 96-byte ones.
    ReplyBuffer wide(8 + 256 * 2);
    wide.u16(64, 2).u16(66, 256).u16(72, 0x100).u16(72 + 256, 0x200);
    ASSERT_EQ(decod_locateBufferStatistics(wide.data(), wide.size(), 0x101, 2, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(wide.at(record), 72 + 256);
    // The same bytes are now read with a stride of 96, which puts the second record at 168 instead
    // of 328.
    wide.u16(66, 0).u8(72 + 96, 0x7);
    ASSERT_EQ(decod_locateBufferStatistics(wide.data(), wide.size(), 1, 2, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(wide.at(record), 72 + 96);
    // Type 3 walks this reply as type 2 does and ends on the same record.
    ASSERT_EQ(decod_locateBufferStatistics(wide.data(), wide.size(), 1, 3, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(wide.at(record), 72 + 96);
}

// Records are picked by position here, not by key. Two 40-byte records start at 72, and the
// 32-byte records of the second table follow at 72 + 80 = 152, so the place of the second table
// depends on the count of the first.
TEST(PerformanceStatistics, TwoTablesOneAfterTheOther) {
    ReplyBuffer reply(8 + 40 * 2 + 32 * 3);
    reply.u16(64, 2).u16(66, 3);
    const uint8_t* record = nullptr;
    ASSERT_EQ(decod_locateBufferPerfStats(reply.data(), reply.size(), 1, 1, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(reply.at(record), 72 + 40);
    ASSERT_EQ(decod_locateBufferPerfStats(reply.data(), reply.size(), 2, 2, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(reply.at(record), 72 + 80 + 64);
    // Position 9 would overrun both tables, so landing on the third record of the second table
    // shows that neither 9 served as its position.
    ASSERT_EQ(decod_locateBufferPerfStatsPrecise(reply.data(), reply.size(), 9, 2, 9, 2, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(reply.at(record), 72 + 80 + 64);
    // Positions count from 0: with two records in the first table, position 2 is already outside
    // and gives "invalid parameter", not "not found".
    EXPECT_EQ(decod_locateBufferPerfStats(reply.data(), reply.size(), 2, 1, &record),
              I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(decod_locateBufferPerfStats(reply.data(), reply.size(), 0, 3, &record),
              I2_RC_INVALID_PARAMETER);
    // The extended records are longer: the third second-table record no longer fits.
    EXPECT_EQ(decod_locateBufferPerfStatsExt(reply.data(), reply.size(), 2, 2, &record),
              I2_RC_INVALID_PARAMETER);
    ASSERT_EQ(decod_locateBufferPerfStatsExt(reply.data(), reply.size(), 1, 1, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(reply.at(record), 72 + 64);
    // Counts that run past the data: the record must end inside it.
    reply.u16(66, 4);
    // Position 3 is within the raised count of 4, but its record would start at 152 + 96 = 248,
    // exactly where the data ends.
    EXPECT_EQ(decod_locateBufferPerfStats(reply.data(), reply.size(), 3, 2, &record),
              I2_RC_INVALID_PARAMETER);
}

}  // namespace
