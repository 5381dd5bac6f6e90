// One array configuration entry written byte by byte from its layout, so the
// decoders (and the fixture builder the other tests use) are held to the
// device's bytes rather than to each other.
#include <gtest/gtest.h>

#include "array_config_fixture.h"
#include "controller_fixture.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/result_codes.h"

namespace {

using namespace decode_test;

// {offset in the entry, bytes}; every other byte is zero. An array with one
// list word, one drive and one RAID 5 logical drive on one axle of one member.
struct Golden {
    size_t offset;
    std::vector<uint8_t> bytes;
};
const Golden kGoldenEntry[] = {
    {32, {0x07, 0x00}},                                       // parity cache reference 7
    {34, {0x01, 0x00}},                                       // 1 logical drive entry
    {36, {0x01, 0x00}},                                       // 1 physical drive entry
    {44, {0x10, 0x00, 0x00, 0x00}},                           // state: valid
    {48, {0x01, 0x00, 0x00, 0x00}},                           // 1 list word at 116
    {120, {0x03, 0x00}},                                      // drive id 3
    {144, {0x00, 0x00, 0x20, 0x01}},                          // working member
    {148, {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},  // 8 GiB physical
    {156, {0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},  // 4 GiB configurable
    {200, {0x02, 0x00}},                                      // logical drive 2 (entry at 196)
    {208, {0x05}},                                            // RAID 5
    {264, {0x01, 0x00}},                                      // 1 axle
    {268, {0x01, 0x00}},                                      // 1 member
    {332, {0x00, 0x00, 0x01, 0x00}},                          // axle 0 of 1 member
    {360, {0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // from sector 2048 (1 MiB)
    {368, {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}},  // 512 MiB long
};
constexpr size_t kGoldenLength = 404;  // 116 + 4 + 76 + 208

std::vector<uint8_t> goldenEntry() {
    std::vector<uint8_t> entry(kGoldenLength, 0);
    for (const Golden& g : kGoldenEntry)
        std::copy(g.bytes.begin(), g.bytes.end(), entry.begin() + g.offset);
    return entry;
}

TEST(ArrayConfigGolden, FixtureBuilderWritesTheDeviceBytes) {
    ArraySpec spec;
    spec.reference = 7;
    spec.listWords = 1;
    spec.drives = {{3, 0x01200000, 8 * kGiBSectors, 4 * kGiBSectors}};
    spec.logDrvs = {{2, 5, {1}, kMiBSectors, 512 * kMiBSectors}};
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
    EXPECT_EQ(entry, reply.data() + 64);
    EXPECT_EQ(length, kGoldenLength);

    uint16_t ids[2];
    ASSERT_EQ(decod_getDiskArrayPhyDrvIds(entry, length, ids, 2), 1u);
    EXPECT_EQ(ids[0], 3u);
    const uint8_t* ld = nullptr;
    ASSERT_EQ(decod_locateBufferLogDrvInDaPrecise(entry, length, 2, &ld), I2_RC_NO_ERROR);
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

    // Free: [513 MiB, 4 GiB); the 1 MiB before the logical drive is too small to keep.
    Controller c;
    DiskArrayFragmentList list{};
    ASSERT_EQ(decod_getDiskArrayFreeFragments(&c.features, &c.caps, entry, length, &list),
              I2_RC_NO_ERROR);
    ASSERT_EQ(list.dfl_u32Count, 1u);
    EXPECT_EQ(list.dfl_aFragments[0].daf_u64Start, uint64_t{513} << 20);
    EXPECT_EQ(list.dfl_aFragments[0].daf_u64Length, (uint64_t{4} << 30) - (uint64_t{513} << 20));
}

}  // namespace
