// Walking the nested array configuration: array entries, drive entries,
// logical drive entries and axles, and where each walk must stop.
#include <gtest/gtest.h>

#include "array_config_fixture.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/result_codes.h"

namespace {

using namespace decode_test;

// Joins two little-endian bytes, so the read depends on neither the host's byte order nor the
// alignment of the field.
uint16_t u16At(const uint8_t* p, size_t at) { return static_cast<uint16_t>(p[at] | (p[at + 1] << 8)); }

struct Entry {
    size_t offset;
    uint32_t length;
};

// Feeds the offset of each entry found back in as the position to continue from; 0 asks for the
// first entry. Any result other than success ends the loop, so a rejected buffer and a finished
// walk both come back as a shorter list. Tests that need to tell them apart call the decoder
// directly.
std::vector<Entry> walkArrays(const Reply& reply) {
    std::vector<Entry> entries;
    uint32_t previous = 0;
    const uint8_t* entry = nullptr;
    uint32_t length = 0;
    while (decod_locateBufferNextDiskArrayCfg(reply.bytes.data(), reply.size(), previous, &entry,
                                              &length) == I2_RC_NO_ERROR) {
        // The offset counts from the start of the reply, so the first array is at 64 and never
        // collides with the starting value 0.
        previous = static_cast<uint32_t>(entry - reply.bytes.data());
        entries.push_back({previous, length});
    }
    return entries;
}

// Same loop one level down. Here the offsets count from the start of the array entry, not of the
// reply, and the length given is the limit of the walk.
std::vector<uint16_t> driveIds(const uint8_t* entry, uint32_t length) {
    std::vector<uint16_t> ids;
    uint32_t previous = 0;
    const uint8_t* drive = nullptr;
    while (decod_locateBufferNextPhyDrvInDiskArray(entry, length, previous, &drive) ==
           I2_RC_NO_ERROR) {
        previous = static_cast<uint32_t>(drive - entry);
        ids.push_back(u16At(drive, 0));
    }
    return ids;
}

// Logical drive ids with each entry's offset in the array entry.
std::vector<std::pair<uint16_t, size_t>> logDrvs(const uint8_t* entry, uint32_t length) {
    std::vector<std::pair<uint16_t, size_t>> found;
    uint32_t previous = 0;
    const uint8_t* ld = nullptr;
    while (decod_locateBufferNextLogDrvInDiskArray(entry, length, previous, &ld) ==
           I2_RC_NO_ERROR) {
        previous = static_cast<uint32_t>(ld - entry);
        // The id sits at byte 4 of a logical drive entry, whereas a drive record starts with its
        // id.
        found.emplace_back(u16At(ld, 4), previous);
    }
    return found;
}

// Follows one well-formed reply through each level of nesting and checks both the contents and the
// exact offsets, because a wrong entry size shows up as a shifted neighbour.
TEST(ArrayConfigWalk, EveryDirectionOverTwoArrays) {
    ArrayCfgReply reply(twoArrays());
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountDiskArrayCfg(reply.data(), reply.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 2u);

    // 116 + 2 list words + 4 drives, then logical drives of 352 (1 axle of 4)
    // and 376 bytes (2 axles of 2); 116 + 1 word + 2 drives + 256 (1 axle of 2).
    const std::vector<Entry> entries = walkArrays(reply);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].offset, 64u);
    // 116 + 8 + 304 + 352 + 376 = 1156, so the second array begins at 1220. Its 528 bytes end at
    // 1748, the size of the whole reply.
    EXPECT_EQ(entries[0].length, 116u + 8 + 4 * 76 + 352 + 376);
    EXPECT_EQ(entries[1].offset, 64u + entries[0].length);
    EXPECT_EQ(entries[1].length, 116u + 4 + 2 * 76 + 256);
    EXPECT_EQ(entries[1].offset + entries[1].length, reply.size());

    const uint8_t* first = reply.entry(0);
    const uint8_t* second = reply.entry(1);
    EXPECT_EQ(driveIds(first, entries[0].length), (std::vector<uint16_t>{3, 4, 5, 6}));
    EXPECT_EQ(driveIds(second, entries[1].length), (std::vector<uint16_t>{8, 9}));
    // The drive records end at 428, where the logical drives start.
    const size_t firstLd = 116 + 8 + 4 * 76;
    EXPECT_EQ(logDrvs(first, entries[0].length),
              (std::vector<std::pair<uint16_t, size_t>>{{0, firstLd}, {1, firstLd + 352}}));
    EXPECT_EQ(logDrvs(second, entries[1].length),
              (std::vector<std::pair<uint16_t, size_t>>{{2, 116 + 4 + 2 * 76}}));

    uint16_t ids[8] = {};
    EXPECT_EQ(decod_getDiskArrayPhyDrvIds(first, entries[0].length, ids, 8), 4u);
    EXPECT_EQ(std::vector<uint16_t>(ids, ids + 4), (std::vector<uint16_t>{3, 4, 5, 6}));
    // The third element lies past the capacity of 2 passed below and keeps its marker only if the
    // decoder stops writing in time.
    uint16_t two[3] = {0, 0, 0xBEEF};
    EXPECT_EQ(decod_getDiskArrayPhyDrvIds(first, entries[0].length, two, 2), 2u);
    EXPECT_EQ(two[2], 0xBEEF) << "the output's capacity is kept";

    // Precise logical drive lookup and the axles of the spanned drive.
    const uint8_t* ld = nullptr;
    ASSERT_EQ(decod_locateBufferLogDrvInDaPrecise(first, entries[0].length, 1, &ld),
              I2_RC_NO_ERROR);
    EXPECT_EQ(ld, first + firstLd + 352);
    EXPECT_EQ(decod_locateBufferLogDrvInDaPrecise(first, entries[0].length, 2, &ld),
              I2_RC_NOT_FOUND);
    const uint8_t* axle = nullptr;
    ASSERT_EQ(decod_locateBufferAxleInLogDrv(ld, 0, &axle), I2_RC_NO_ERROR);
    EXPECT_EQ(axle, ld + 136);
    ASSERT_EQ(decod_locateBufferAxleInLogDrv(ld, 1, &axle), I2_RC_NO_ERROR);
    // The first axle takes 24 bytes plus 48 for each of its two members, 120 in all, which puts
    // the second at 256.
    EXPECT_EQ(axle, ld + 136 + 24 + 2 * 48);
    EXPECT_EQ(u16At(axle, 0), 1u);
    EXPECT_EQ(u16At(axle, 2), 2u);
    EXPECT_EQ(decod_locateBufferAxleInLogDrv(ld, 2, &axle), I2_RC_NOT_FOUND);

    // Past the last of each list.
    const uint8_t* any = nullptr;
    uint32_t length = 0;
    // Passing the offset of the last entry asks for the one after it, and running out is reported
    // as not found rather than as a bad buffer.
    EXPECT_EQ(decod_locateBufferNextDiskArrayCfg(reply.data(), reply.size(),
                                                 static_cast<uint32_t>(entries[1].offset), &any,
                                                 &length),
              I2_RC_NOT_FOUND);
    EXPECT_EQ(decod_locateBufferNextPhyDrvInDiskArray(second, entries[1].length,
                                                      116 + 4 + 76, &any),
              I2_RC_NOT_FOUND);
    EXPECT_EQ(decod_locateBufferNextLogDrvInDiskArray(second, entries[1].length,
                                                      116 + 4 + 2 * 76, &any),
              I2_RC_NOT_FOUND);
}

// An entry takes 136 bytes, 72 per axle and 48 for each member beyond the first of its axle, with
// 208 as the minimum. Two axles of three members give 136 + 144 + 4 * 48 = 472; no axle at all
// still gives 208.
TEST(ArrayConfigWalk, LogicalDriveEntrySizes) {
    struct Case {
        std::vector<uint16_t> axles;
        size_t size;
    } cases[] = {
        {{4}, 352}, {{3, 3}, 472}, {{}, 208}, {{1}, 208}, {{2, 2, 2}, 136 + 3 * 72 + 3 * 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ArraySpec array;
        // The second logical drive only marks where the first one ends, so the distance between
        // the two is the size the decoder worked out.
        array.logDrvs = {{0, 80, c.axles}, {1, 0, {1}}};
        ArrayCfgReply reply({array});
        const auto found = logDrvs(reply.entry(0), reply.size() - 64);
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[1].second - found[0].second, c.size);
    }
}

TEST(ArrayConfigWalk, WalksStopAtTheEndOfTheData) {
    ArrayCfgReply reply(twoArrays());
    // Taken before the data size is cut, because the full length of the first entry is needed
    // further down.
    const std::vector<Entry> entries = walkArrays(reply);
    uint32_t count = 0;
    // The last logical drive of the second array runs one byte past the data.
    reply.setDataSize(reply.size() - 64 - 1);
    // An array whose last logical drive is incomplete is dropped as a whole, not listed with fewer
    // logical drives. The call itself still succeeds.
    ASSERT_EQ(decod_getBufferCountDiskArrayCfg(reply.data(), reply.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(walkArrays(reply).size(), 1u);
    // Cut inside the first array's drive entries: nothing is complete.
    reply.setDataSize(116 + 8 + 76);
    // 200 data bytes cover the fixed part, the list and just one of the four drive records.
    ASSERT_EQ(decod_getBufferCountDiskArrayCfg(reply.data(), reply.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 0u);

    // Entry functions stay within the length they are given.
    const uint8_t* first = reply.entry(0);
    // The third drive record has 75 of its 76 bytes inside the length, so the walk ends after
    // drives 3 and 4.
    EXPECT_EQ(driveIds(first, 116 + 8 + 2 * 76 + 75), (std::vector<uint16_t>{3, 4}));
    EXPECT_EQ(logDrvs(first, static_cast<uint32_t>(entries[0].length - 1)).size(), 1u);
    uint16_t ids[4];
    // A length of 100 does not even cover the 116 fixed bytes, so no count in the entry may be
    // relied on.
    EXPECT_EQ(decod_getDiskArrayPhyDrvIds(first, 100, ids, 4), 0u);
}

// Field values whose sizes wrap in 32 bits must not make an entry look complete.
TEST(ArrayConfigWalk, HugeCountsDoNotWrap) {
    ArraySpec array;
    array.drives = {{1}};
    ArrayCfgReply reply({array});
    uint32_t count = 0;
    // In 32 bits the product becomes 0 and the entry would seem to be 116 + 76 bytes long, which
    // fits the data.
    reply.put<uint32_t>(64 + 48, 0x40000000);  // 4 x n = 2^32 list bytes
    ASSERT_EQ(decod_getBufferCountDiskArrayCfg(reply.data(), reply.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 0u);
    uint16_t ids[2];
    // The drive id function is given the entry directly, without the array walk before it, so it
    // has to catch the huge list itself.
    EXPECT_EQ(decod_getDiskArrayPhyDrvIds(reply.entry(0), reply.size() - 64, ids, 2), 0u);

    ArraySpec withLd;
    withLd.logDrvs = {{0, 5, {1}}};
    ArrayCfgReply ldReply({withLd});
    // The entry is at 120 because the array has one list word and no drives. The size is 136 + 72
    // * 65535 = 4718656 bytes.
    ldReply.put<uint16_t>(64 + 120 + 68, 0xFFFF);  // axles: an entry of 4.7 MB
    ASSERT_EQ(decod_getBufferCountDiskArrayCfg(ldReply.data(), ldReply.size(), &count),
              I2_RC_NO_ERROR);
    EXPECT_EQ(count, 0u);
}

// Each axle here takes 24 + 2 * 48 = 120 bytes. The axle lookup gets no length, so the bounds it
// keeps must come from the logical drive entry's own counts.
TEST(ArrayConfigWalk, AxleRecordsAreCheckedAndBoundedByTheirEntry) {
    ArraySpec array;
    array.logDrvs = {{0, 80, {2, 2, 2}}};
    ArrayCfgReply reply({array});
    const size_t ld = 64 + 120;
    const uint8_t* axle = nullptr;
    ASSERT_EQ(decod_locateBufferAxleInLogDrv(reply.data() + ld, 2, &axle), I2_RC_NO_ERROR);
    EXPECT_EQ(axle, reply.data() + ld + 136 + 2 * 120);

    // An axle that does not carry its own position as its number.
    reply.put<uint16_t>(ld + 136 + 120, 5);
    // Reaching axle 2 means stepping over axle 1, whose number is now 5.
    EXPECT_EQ(decod_locateBufferAxleInLogDrv(reply.data() + ld, 2, &axle),
              I2_RC_INVALID_LOGICAL_DRIVE_CONFIGURATION);
    // Axle 0 lies before the bad record and is still found.
    EXPECT_EQ(decod_locateBufferAxleInLogDrv(reply.data() + ld, 0, &axle), I2_RC_NO_ERROR);
    // Puts the right number back so that the next check fails for the member count alone.
    reply.put<uint16_t>(ld + 136 + 120, 1);

    // A member count that would carry the walk past the logical drive entry.
    reply.put<uint16_t>(ld + 136 + 2, 200);
    // 200 members would make this axle 24 + 200 * 48 = 9624 bytes in an entry of 496. Even axle 0
    // is refused, although its start is known, because its own record does not fit.
    EXPECT_EQ(decod_locateBufferAxleInLogDrv(reply.data() + ld, 0, &axle),
              I2_RC_INVALID_LOGICAL_DRIVE_CONFIGURATION);
    EXPECT_EQ(decod_locateBufferAxleInLogDrv(reply.data() + ld, 1, &axle),
              I2_RC_INVALID_LOGICAL_DRIVE_CONFIGURATION);
    EXPECT_EQ(decod_locateBufferAxleInLogDrv(nullptr, 0, &axle), I2_RC_INVALID_PARAMETER);
}

TEST(ArrayConfigWalk, ValidationCodes) {
    ArrayCfgReply reply(twoArrays());
    const uint8_t* entry = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(decod_getBufferCountDiskArrayCfg(reply.data(), reply.size(), nullptr),
              I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(decod_getBufferCountDiskArrayCfg(nullptr, reply.size(), nullptr),
              I2_RC_INVALID_PARAMETER);
    // A buffer smaller than header and data together is an error, unlike an entry cut short within
    // the data, which merely ends the walk.
    EXPECT_EQ(decod_locateBufferNextDiskArrayCfg(reply.data(), reply.size() - 1, 0, &entry,
                                                 &length),
              I2_RC_INVALID_DATA_BUFFER);
    EXPECT_EQ(decod_locateBufferNextDiskArrayCfg(reply.data(), reply.size(), 0, nullptr, &length),
              I2_RC_INVALID_PARAMETER);
    Reply empty;
    // A reply without any array is valid and simply has nothing to find.
    EXPECT_EQ(decod_locateBufferNextDiskArrayCfg(empty.data(), empty.size(), 0, &entry, &length),
              I2_RC_NOT_FOUND);
}

}  // namespace
