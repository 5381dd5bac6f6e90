// Disk array information, settings and transition drive replies.
#include <gtest/gtest.h>

#include "reply_fixture.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::Reply;

// The lookup takes the lowest id that is acceptable, not an exact one: with ids 1, 4 and 9, asking
// for 2 finds 4. Listing ids can therefore go on by asking for the last id plus one.
TEST(DiskArrayInfo, LocateAndListIds) {
    Reply reply;
    reply.fixed(1, 184);
    reply.fixed(4, 184);
    reply.fixed(9, 184);
    const uint8_t* record = nullptr;
    ASSERT_EQ(decod_locateBufferNextArrayInfo(reply.data(), reply.size(), 2, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(record, reply.data() + 64 + 184);
    EXPECT_EQ(decod_locateBufferNextArrayInfo(reply.data(), reply.size(), 10, &record),
              I2_RC_DISK_ARRAY_NOT_FOUND);

    uint16_t ids[4] = {};
    // Starts at a value no check expects, so a count left unwritten is noticed.
    uint32_t count = 99;
    ASSERT_EQ(decod_getBufferCountArrayIDs(reply.data(), reply.size(), &count, ids, 4),
              I2_RC_NO_ERROR);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::vector<uint16_t>(ids, ids + 3), (std::vector<uint16_t>{1, 4, 9}));
    uint16_t two[3] = {0, 0, 0xBEEF};
    ASSERT_EQ(decod_getBufferCountArrayIDs(reply.data(), reply.size(), &count, two, 2),
              I2_RC_NO_ERROR);
    // The count is the number of ids stored, limited by the capacity, not the three records in the
    // reply.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(two[2], 0xBEEF);
    // This function reports success even for a short buffer; the caller can tell only from the
    // count of 0.
    ASSERT_EQ(decod_getBufferCountArrayIDs(reply.data(), reply.size() - 1, &count, ids, 4),
              I2_RC_NO_ERROR);
    EXPECT_EQ(count, 0u) << "a bad buffer lists nothing";

    // An array id of 0xFFFF ends the walk instead of wrapping back to 0.
    Reply last;
    last.fixed(0xFFFF, 184);
    ASSERT_EQ(decod_getBufferCountArrayIDs(last.data(), last.size(), &count, ids, 4),
              I2_RC_NO_ERROR);
    // In 16 bits 0xFFFF + 1 is 0, and a search from 0 would find the same record again until the
    // output was full.
    EXPECT_EQ(count, 1u);

    Reply empty;
    EXPECT_EQ(decod_locateBufferNextArrayInfo(empty.data(), empty.size(), 0, &record),
              I2_RC_DISK_ARRAY_NOT_FOUND);
}

// A record takes 112 bytes including its first list word, plus 4 for each further word. With k = 3
// that is 120; k = 0 and k = 1 both give 112. A wrong size would make the walk read the next id
// from the middle of a record.
TEST(DiskArraySettings, RecordsGrowWithTheirList) {
    Reply reply;
    const size_t first = reply.fixed(0, 112 + 4 * 2);
    reply.put<uint16_t>(first + 46, 3);  // k = 3: two more words
    const size_t second = reply.fixed(2, 112);
    reply.put<uint16_t>(second + 46, 1);
    const size_t third = reply.fixed(5, 112);  // k = 0
    const uint8_t* record = nullptr;
    // Ids 1 and 3 are absent on purpose: each must lead to the next higher id, 2 and 5, while 6 is
    // above them all.
    struct Case {
        uint16_t id;
        uint32_t result;
        size_t at;
    } cases[] = {{0, I2_RC_NO_ERROR, first},  {1, I2_RC_NO_ERROR, second},
                 {3, I2_RC_NO_ERROR, third},  {6, I2_RC_DISK_ARRAY_NOT_FOUND, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(decod_locateBufferDiskArraySettings(reply.data(), reply.size(), c.id, &record),
                  c.result);
        if (c.result == I2_RC_NO_ERROR) {
            EXPECT_EQ(record, reply.data() + c.at);
        }
    }
    // A list count that carries the record past the data ends the walk.
    reply.put<uint16_t>(second + 46, 500);
    // With k = 500 the second record would take 112 + 499 * 4 = 2108 bytes, so the third is out of
    // reach. The result is not found, not an invalid buffer.
    EXPECT_EQ(decod_locateBufferDiskArraySettings(reply.data(), reply.size(), 3, &record),
              I2_RC_DISK_ARRAY_NOT_FOUND);
    EXPECT_EQ(decod_locateBufferDiskArraySettings(reply.data(), reply.size(), 0, nullptr),
              I2_RC_INVALID_PARAMETER);
}

// The stored count and the number of records are separate arguments, so that a reply can claim
// more or fewer records than it holds. Record i starts with id 100 + i.
Reply transitionReply(uint32_t count, size_t records) {
    Reply reply;
    // 64 header bytes and 8 bytes that begin with the count come before the first record.
    reply.bytes.resize(72 + 264 * records, 0);
    reply.syncDataSize();
    reply.put<uint32_t>(64, count);
    for (size_t i = 0; i < records; ++i) reply.put<uint16_t>(72 + 264 * i, static_cast<uint16_t>(100 + i));
    return reply;
}

TEST(TransitionDrives, CountAndRecords) {
    // The minimum of 272 data bytes is the 8 leading bytes plus one record of 264, whatever the
    // count says.
    Reply reply = transitionReply(2, 2);  // data 8 + 528: at least 272
    uint32_t count = 77;
    ASSERT_EQ(decod_getDANumOfTransitionPD(reply.data(), reply.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 2u);
    const uint8_t* record = nullptr;
    ASSERT_EQ(decod_locateDATransitionPD(reply.data(), reply.size(), 1, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(record, reply.data() + 72 + 264);
    EXPECT_EQ(decod_locateDATransitionPD(reply.data(), reply.size(), 2, &record), I2_RC_NOT_FOUND)
        << "an index equal to the count is out of range";

    // The two functions answer the same reply differently. Below 272 data bytes the count call
    // reports an invalid buffer but the lookup reports not found. With a count of 3 over two
    // records the count is returned as stored, while the lookup refuses even index 0, which is
    // present.
    struct Case {
        const char* name;
        uint32_t count;
        size_t records;
        uint32_t bufferCut;  // bytes taken off the caller's buffer size
        uint32_t countResult, locateResult;
    } cases[] = {
        {"one record: data 272", 1, 1, 0, I2_RC_NO_ERROR, I2_RC_NO_ERROR},
        {"data below 272", 0, 0, 0, I2_RC_INVALID_DATA_BUFFER, I2_RC_NOT_FOUND},
        {"count beyond the records", 3, 2, 0, I2_RC_NO_ERROR, I2_RC_INVALID_DATA_BUFFER},
        {"buffer shorter than its data", 1, 1, 1, I2_RC_INVALID_DATA_BUFFER,
         I2_RC_INVALID_DATA_BUFFER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply r = transitionReply(c.count, c.records);
        count = 77;
        EXPECT_EQ(decod_getDANumOfTransitionPD(r.data(), r.size() - c.bufferCut, &count),
                  c.countResult);
        if (c.countResult != I2_RC_NO_ERROR) {
            // On failure the output is set to 0 and does not keep the 77 stored before the call.
            EXPECT_EQ(count, 0u);
        }
        EXPECT_EQ(decod_locateDATransitionPD(r.data(), r.size() - c.bufferCut, 0, &record),
                  c.locateResult);
    }
    // A null reply follows the same split between the two functions as too little data.
    EXPECT_EQ(decod_getDANumOfTransitionPD(nullptr, 400, &count), I2_RC_INVALID_DATA_BUFFER);
    EXPECT_EQ(decod_locateDATransitionPD(nullptr, 400, 0, &record), I2_RC_NOT_FOUND);
}

}  // namespace
