// The count / locate pattern over tagged records and fixed arrays.
#include "storage/decode/reply_walk.h"

#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "reply_fixture.h"
#include "tidecore/result_codes.h"

namespace {

using namespace tidecore::decode;
using decode_test::Bytes;
using decode_test::Reply;

// Checks the count and locate functions on replies built in memory, comparing result codes, counts
// and record addresses. Each test appends records with Reply, which keeps the data size at byte 36
// in step, and some then lower that size by hand so that the last record is partial or no data is
// left. With kNext the first record whose id is at or above the one asked for matches, with
// kPrecise only an equal id; both carry the code returned when no record fits.
constexpr RecordSearch kNext{I2_RC_LOGICAL_DRIVE_NOT_FOUND, false};
constexpr RecordSearch kPrecise{I2_RC_LOGICAL_DRIVE_NOT_FOUND, true};

// Where a case breaks two rules, the expected code tells which check answers first: a null buffer
// wins over bad sizes, and bad sizes win over a null output. One table serves all three functions,
// so they must agree on this order.
TEST(ReplyValidation, ChecksBufferThenSizesThenOutputInThatOrder) {
    Reply reply;
    reply.tagged(0, 1, 4);  // 8 bytes: also one fixed record of 8 with id 0
    const uint8_t* record = nullptr;
    uint32_t count = 0;
    struct Case {
        const char* name;
        const void* buffer;
        uint32_t bufferSize;
        uint32_t dataSize;
        bool nullOutput;
        uint32_t expected;
    } cases[] = {
        {"null buffer beats every size", nullptr, 10, 8, true, I2_RC_INVALID_PARAMETER},
        {"buffer of 63 bytes", reply.data(), 63, 0, false, I2_RC_INVALID_DATA_BUFFER},
        {"data size one past the buffer", reply.data(), 72, 9, false, I2_RC_INVALID_DATA_BUFFER},
        {"data size near 2^32 does not wrap", reply.data(), 72, 0xFFFFFFF0u, false,
         I2_RC_INVALID_DATA_BUFFER},
        {"sizes checked before the output", reply.data(), 63, 0, true, I2_RC_INVALID_DATA_BUFFER},
        {"null output of a valid buffer", reply.data(), 72, 8, true, I2_RC_INVALID_PARAMETER},
        {"valid", reply.data(), 72, 8, false, I2_RC_NO_ERROR},
    };
    // The cases hold reply.data() from before the loop. Those pointers stay valid because
    // setDataSize writes into the existing bytes; appending a record here could move the buffer.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 64 + 0xFFFFFFF0 is 48 in 32 bits, which would seem to fit the 72-byte buffer, so that
        // case fails if the sum is allowed to wrap.
        reply.setDataSize(c.dataSize);
        // Records of 8 bytes with the id at offset 0. The page number 0 of the tagged record is
        // read as the id here, so asking for id 0 finds it.
        EXPECT_EQ(locateFixedRecord(c.buffer, c.bufferSize, 8, 0, 0, kNext,
                                    c.nullOutput ? nullptr : &record),
                  c.expected);
        EXPECT_EQ(countFixedRecords(c.buffer, c.bufferSize, 8, false,
                                    c.nullOutput ? nullptr : &count),
                  c.expected);
        EXPECT_EQ(locateTaggedRecord(c.buffer, c.bufferSize, 0, 0, kNext,
                                     c.nullOutput ? nullptr : &record),
                  c.expected);
    }
}

TEST(ReplyValidation, ControllerSettingsStyleNullOutputCode) {
    Reply reply;
    reply.tagged(0, 1, 4);
    // The third member replaces the code for a null output, which is I2_RC_INVALID_PARAMETER in
    // the searches that leave it out.
    RecordSearch search{I2_RC_NOT_FOUND, false, I2_RC_PROGRAM_ERROR};
    EXPECT_EQ(locateTaggedRecord(reply.data(), reply.size(), 0, 0, search, nullptr),
              I2_RC_PROGRAM_ERROR);
}

// The count goes up when the id differs from that of the previous non-empty record, so ids 3, 3,
// 5, 3 give 3 although there are only two distinct objects.
TEST(TaggedRecords, CountsObjectChangesAndSkipsEmptyAndTruncatedRecords) {
    Reply reply;
    reply.tagged(0, 3, 10);  // object 3, pages 0 and 1
    reply.tagged(1, 3, 6);
    reply.tagged(0, 0, 0);   // empty: skipped, no object change
    reply.tagged(0, 5, 8);   // object 5
    reply.tagged(0, 3, 4);   // object 3 again counts as a change
    uint32_t count = 0;
    ASSERT_EQ(countTaggedObjects(reply.data(), reply.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 3u);

    // A last record whose data runs past the data size is not counted, even
    // though the caller's buffer holds the bytes.
    reply.tagged(0, 9, 20);
    // The first five records take 14 + 10 + 4 + 12 + 8 = 48 bytes and the new one 24. A data size
    // of 71 leaves it one byte short, while the buffer still holds all 72.
    reply.setDataSize(reply.size() - 64 - 1);
    ASSERT_EQ(countTaggedObjects(reply.data(), reply.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 3u);

    // Only a tag left: not a record.
    reply.setDataSize(reply.size() - 64 - 22);
    // The data size is now 72 - 22 = 50, so two bytes follow the first five records: a page number
    // without its length.
    ASSERT_EQ(countTaggedObjects(reply.data(), reply.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 3u);
}

// An id of 0xFFFF in the first record equals the state before any object was seen, so only the
// step to id 1 counts.
TEST(TaggedRecords, FirstObjectWithIdFFFFIsNotAChange) {
    Reply reply;
    reply.tagged(0, 0xFFFF, 4);
    reply.tagged(0, 1, 4);
    // A start value that is not a possible answer shows that the function sets the count and does
    // not add to it.
    uint32_t count = 99;
    ASSERT_EQ(countTaggedObjects(reply.data(), reply.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 1u);
    Reply empty;
    ASSERT_EQ(countTaggedObjects(empty.data(), empty.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 0u);
}

TEST(TaggedRecords, LocateWalksObjectsOfOnePageInOrder) {
    Reply reply;
    const size_t first0 = reply.tagged(0, 2, 6);
    reply.tagged(1, 2, 6);
    const size_t second1 = reply.tagged(1, 7, 6);
    const size_t second0 = reply.tagged(0, 7, 6);

    const uint8_t* record = nullptr;
    ASSERT_EQ(locateTaggedRecord(reply.data(), reply.size(), 0, 0, kNext, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(record, reply.data() + first0);
    // Id 3 does not exist, so the next higher object, 7, is taken. Its page 1 record comes first
    // in the buffer and must be passed over.
    ASSERT_EQ(locateTaggedRecord(reply.data(), reply.size(), 0, 3, kNext, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(record, reply.data() + second0);
    ASSERT_EQ(locateTaggedRecord(reply.data(), reply.size(), 1, 3, kNext, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(record, reply.data() + second1);

    // Any address outside the reply's bytes would serve as a marker; it is only compared, not read
    // through.
    const uint8_t* untouched = reinterpret_cast<const uint8_t*>(&reply);
    record = untouched;
    EXPECT_EQ(locateTaggedRecord(reply.data(), reply.size(), 0, 8, kNext, &record),
              I2_RC_LOGICAL_DRIVE_NOT_FOUND);
    EXPECT_EQ(locateTaggedRecord(reply.data(), reply.size(), 0, 3, kPrecise, &record),
              I2_RC_LOGICAL_DRIVE_NOT_FOUND);
    EXPECT_EQ(record, untouched) << "a failed locate leaves the caller's pointer";
    ASSERT_EQ(locateTaggedRecord(reply.data(), reply.size(), 0, 7, kPrecise, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(record, reply.data() + second0);
}

TEST(FixedRecords, CountAndLocateStayInsideTheData) {
    Reply reply;
    reply.fixed(1, 16);
    const size_t second = reply.fixed(4, 16);
    reply.fixed(9, 16);
    uint32_t count = 0;
    // The true asks for whole records only. Here 48 bytes divide evenly by 16, so it makes no
    // difference.
    ASSERT_EQ(countFixedRecords(reply.data(), reply.size(), 16, true, &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 3u);

    const uint8_t* record = nullptr;
    ASSERT_EQ(locateFixedRecord(reply.data(), reply.size(), 16, 0, 2, kNext, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(record, reply.data() + second);
    EXPECT_EQ(locateFixedRecord(reply.data(), reply.size(), 16, 0, 2, kPrecise, &record),
              I2_RC_LOGICAL_DRIVE_NOT_FOUND);

    // A partial last record is neither counted nor located.
    reply.setDataSize(16 * 3 - 1);
    // With 47 bytes the lenient count rounds down to 2, while the strict one below reports the cut
    // record as an error.
    ASSERT_EQ(countFixedRecords(reply.data(), reply.size(), 16, false, &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(countFixedRecords(reply.data(), reply.size(), 16, true, &count),
              I2_RC_BUFFER_IS_TOO_SMALL);
    // Id 9 would match, but its record ends one byte past the data.
    EXPECT_EQ(locateFixedRecord(reply.data(), reply.size(), 16, 0, 5, kNext, &record),
              I2_RC_LOGICAL_DRIVE_NOT_FOUND);

    // The three records are still in the buffer, so a search that ignored the data size would find
    // id 1.
    reply.setDataSize(0);
    EXPECT_EQ(locateFixedRecord(reply.data(), reply.size(), 16, 0, 0, kNext, &record),
              I2_RC_LOGICAL_DRIVE_NOT_FOUND);
}

}  // namespace
