// The array configuration entry of array_config_golden.h read by the
// decoders and written by the fixture builder the other tests use, so both
// are held to the device's bytes rather than to each other.
#include <gtest/gtest.h>

#include "array_config_fixture.h"
#include "array_config_golden.h"
#include "controller_fixture.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/result_codes.h"

namespace {

using namespace decode_test;
using namespace decode_golden;

// The builder is compared with bytes written out by hand, so an error shared by the builder and
// the decoders cannot hide. encodeArray returns the entry without a reply header, which is why it
// can be compared whole: 116 + 4 + 76 + 208 = 404 bytes.
TEST(ArrayConfigGolden, FixtureBuilderWritesTheDeviceBytes) {
    ArraySpec spec;
    spec.reference = 7;
    spec.listWords = 1;
    // 8 GiB is 16777216 sectors, 0x01000000, so the golden bytes at 148 read 00 00 00 01 in
    // little-endian order.
    spec.drives = {{3, 0x01200000, 8 * kGiBSectors, 4 * kGiBSectors}};
    spec.logDrvs = {{2, 5, {1}, 0, 512 * kMiBSectors}};
    EXPECT_EQ(encodeArray(spec), goldenEntry());
}

TEST(ArrayConfigGolden, DecodersReadTheDeviceBytes) {
    Reply reply;
    const std::vector<uint8_t> entryBytes = goldenEntry();
    reply.bytes.insert(reply.bytes.end(), entryBytes.begin(), entryBytes.end());
    reply.syncDataSize();

    const uint8_t* entry = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(decod_locateBufferNextDiskArrayCfg(reply.data(), reply.size(), 0, &entry, &length),
              I2_RC_NO_ERROR);
    // The entry begins after the 64 bytes that precede the data in a reply.
    EXPECT_EQ(entry, reply.data() + 64);
    EXPECT_EQ(length, kGoldenLength);

    uint16_t ids[2];
    ASSERT_EQ(decod_getDiskArrayPhyDrvIds(entry, length, ids, 2), 1u);
    EXPECT_EQ(ids[0], 3u);
    const uint8_t* ld = nullptr;
    ASSERT_EQ(decod_locateBufferLogDrvInDaPrecise(entry, length, 2, &ld), I2_RC_NO_ERROR);
    // The logical drive follows the 116 fixed bytes, one list word and one drive record: 116 + 4 +
    // 76 = 196. Its first axle is 136 bytes further on, at 332.
    EXPECT_EQ(ld, entry + 196);
    const uint8_t* axle = nullptr;
    ASSERT_EQ(decod_locateBufferAxleInLogDrv(ld, 0, &axle), I2_RC_NO_ERROR);
    EXPECT_EQ(axle, entry + 332);

    uint16_t slots[3];
    uint32_t count = 0;
    ASSERT_EQ(decod_getDiskArrayOpStatus(entry, length, slots, &count, nullptr), I2_RC_NO_ERROR);
    EXPECT_EQ(slots[0], 0x0002);
    uint64_t bytes = 0;
    ASSERT_EQ(decod_getDiskArrayPhysicalSize(entry, length, &bytes), I2_RC_NO_ERROR);
    EXPECT_EQ(bytes, uint64_t{8} << 30);

    // Free: [512 MiB, 4 GiB).
    Controller c;
    DiskArrayFragmentList list{};
    ASSERT_EQ(decod_getDiskArrayFreeFragments(&c.features, &c.caps, entry, length, &list),
              I2_RC_NO_ERROR);
    ASSERT_EQ(list.dfl_u32Count, 1u);
    // Fragments are in bytes although the entry stores sectors.
    EXPECT_EQ(list.dfl_aFragments[0].daf_u64Start, uint64_t{512} << 20);
    EXPECT_EQ(list.dfl_aFragments[0].daf_u64Length, (uint64_t{4} << 30) - (uint64_t{512} << 20));
}

}  // namespace
