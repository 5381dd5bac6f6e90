// Disk array status, sizes, free fragments and size conversions.
#include <gtest/gtest.h>

#include <limits>

#include "array_config_fixture.h"
#include "controller_fixture.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/result_codes.h"

namespace {

using namespace decode_test;

constexpr uint32_t kValid = DA_STATE_VALID;
// The top byte holds the state and bit 21 has to be set as well for a working drive; 0x01000000
// alone counts as failed in the cases below.
constexpr uint32_t kWorking = 0x01200000;
constexpr uint32_t kFailed = 0x02000000;
// Top byte 8 is reported as rebuilding and does not count as a failure.
constexpr uint32_t kRebuilt = 0x08000000;
// Bit 17 leaves the drive working and adds the PFA status.
constexpr uint32_t kWorkingPfa = kWorking | (1u << 17);
// Sizes in bytes, as the decoders return them. The fixture's kMiBSectors and kGiBSectors count
// 512-byte sectors, so mixing the two is wrong by a factor of 512.
constexpr uint64_t kMiB = 1 << 20;
constexpr uint64_t kGiB = kMiB << 10;

// Runs the decoder on an array alone in its reply, so the entry length is everything after the 64
// header bytes. The slots start at 1 to show that all three are written: the count is 3 each time
// and a slot without a status holds 0xFFFF.
std::vector<uint16_t> statusOf(const ArraySpec& array, const ParityCacheInfo* cache = nullptr) {
    ArrayCfgReply reply({array});
    uint16_t slots[3] = {1, 1, 1};
    uint32_t count = 0;
    EXPECT_EQ(decod_getDiskArrayOpStatus(reply.entry(0), reply.size() - 64, slots, &count, cache),
              I2_RC_NO_ERROR);
    EXPECT_EQ(count, 3u);
    return {slots, slots + 3};
}

// Drives get the ids 0, 1, 2 and so on in the order of their states. Their sizes stay 0, which the
// status does not depend on in these tests.
ArraySpec withDrives(uint32_t flags, std::vector<uint32_t> states) {
    ArraySpec array;
    array.flags = flags;
    uint16_t id = 0;
    for (uint32_t state : states) array.drives.push_back({id++, state});
    return array;
}

// The first slot holds the overall state, the second an activity under way and the third a further
// detail such as PFA or the reason an array is incomplete. Several rows set more flags than can be
// reported, to fix which one wins: a missing drive over a missing watermark, migration over
// transition and PDM, PDM over rebuilding. An incomplete array shows neither its migration nor a
// PFA drive.
TEST(DiskArrayStatus, FlagsAndDriveStates) {
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<uint32_t> drives;
        // 0x0002 is OK, 0x0003 degraded and 0x8005 rebuilding, as the texts test further down
        // spells them. One failed drive of three gives 0x0003, but when every drive has failed the
        // result is 0x8033.
        std::vector<uint16_t> slots;
    } cases[] = {
        {"not valid", 0, {kFailed}, {0x0000, 0xFFFF, 0xFFFF}},
        {"incomplete, missing drive", kValid | DA_STATE_INCOMPLETE | DA_STATE_MISSING_PD |
                                          DA_STATE_MISSING_WATERMARK,
         {kWorking}, {0x8064, 0xFFFF, 0x8065}},
        {"incomplete, missing watermark", kValid | DA_STATE_INCOMPLETE |
                                              DA_STATE_MISSING_WATERMARK | DA_STATE_MIGRATION,
         {kWorkingPfa}, {0x8064, 0xFFFF, 0x8066}},
        {"incomplete alone", kValid | DA_STATE_INCOMPLETE, {}, {0x8064, 0xFFFF, 0xFFFF}},
        {"transport ready looks at no drive", kValid | DA_STATE_TRANSPORT_READY,
         {kFailed, kWorkingPfa}, {0x8069, 0xFFFF, 0xFFFF}},
        {"all working", kValid, {kWorking, kWorking}, {0x0002, 0xFFFF, 0xFFFF}},
        {"no drives", kValid, {}, {0x0002, 0xFFFF, 0xFFFF}},
        {"one failed", kValid, {kWorking, kFailed, kWorking}, {0x0003, 0xFFFF, 0xFFFF}},
        {"working bit missing is failed", kValid, {kWorking, 0x01000000},
         {0x0003, 0xFFFF, 0xFFFF}},
        {"all failed", kValid, {kFailed, 0x05200000}, {0x8033, 0xFFFF, 0xFFFF}},
        {"rebuilding is not failed", kValid, {kWorking, kRebuilt}, {0x0002, 0x8005, 0xFFFF}},
        {"migration before the rest", kValid | DA_STATE_MIGRATION | DA_STATE_TRANSITION |
                                          DA_STATE_PDM,
         {kRebuilt}, {0x0002, 0x800A, 0xFFFF}},
        {"transition", kValid | DA_STATE_TRANSITION | DA_STATE_SPARE_CHECK, {kWorking},
         {0x0002, 0x800B, 0xFFFF}},
        {"PDM before rebuild", kValid | DA_STATE_PDM, {kRebuilt, kFailed},
         {0x0003, 0x800C, 0xFFFF}},
        {"spare check", kValid | DA_STATE_SPARE_CHECK, {kWorking}, {0x0002, 0x800E, 0xFFFF}},
        {"PFA", kValid, {kWorking, kWorkingPfa}, {0x0002, 0xFFFF, 0x0005}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusOf(withDrives(c.flags, c.drives)), c.slots);
    }
}

// Parity cache matters only when a logical drive has level 245, the caller passes cache
// information and that information marks the cache as required. The first two numbers then decide:
// the first must not be 0 and the second must equal the array's reference, here 4.
TEST(DiskArrayStatus, ParityCacheOfRaid5p) {
    ArraySpec array = withDrives(kValid, {kWorking, kWorking, kWorking});
    array.reference = 4;
    // The second logical drive alone brings the cache into play; the RAID 5 one does not.
    array.logDrvs = {{0, 5, {3}}, {1, 245, {3}}};
    struct Case {
        const char* name;
        ParityCacheInfo cache;
        std::vector<uint16_t> slots;
    } cases[] = {
        {"no cache assigned", {0, 4, PARITY_CACHE_REQUIRED}, {0x0003, 0x800F, 0xFFFF}},
        {"another array's cache", {1, 5, PARITY_CACHE_REQUIRED}, {0x0003, 0x800F, 0xFFFF}},
        {"its own cache", {1, 4, PARITY_CACHE_REQUIRED}, {0x0002, 0xFFFF, 0xFFFF}},
        {"cache not required", {0, 0, 0}, {0x0002, 0xFFFF, 0xFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statusOf(array, &c.cache), c.slots);
    }
    // Without cache information the check is skipped and the array is OK.
    EXPECT_EQ(statusOf(array), (std::vector<uint16_t>{0x0002, 0xFFFF, 0xFFFF}));
    const ParityCacheInfo missing{0, 0, PARITY_CACHE_REQUIRED};
    ArraySpec noParityLevel = array;
    noParityLevel.logDrvs = {{0, 5, {3}}};
    EXPECT_EQ(statusOf(noParityLevel, &missing), (std::vector<uint16_t>{0x0002, 0xFFFF, 0xFFFF}));
    // A failed drive already makes the array degraded, and the cache status 0x800F is then not
    // added to the second slot.
    ArraySpec degraded = array;
    degraded.drives[0].state = kFailed;
    EXPECT_EQ(statusOf(degraded, &missing), (std::vector<uint16_t>{0x0003, 0xFFFF, 0xFFFF}));
}

// The short text prefers the activity to a plain OK, so a rebuilding array reads Rebuilding, but
// Degraded and Incomplete stay in front. The list text joins the slots in use, and the last text
// names the third slot alone, or Unknown when that is empty.
TEST(DiskArrayStatus, Texts) {
    struct Case {
        ArraySpec array;
        const char *text, *listText, *incomplete;
    } cases[] = {
        {withDrives(kValid, {kWorking, kRebuilt}), "Rebuilding", "OK, Rebuilding", "Unknown"},
        {withDrives(kValid, {kFailed, kRebuilt, kWorkingPfa}), "Degraded",
         "Degraded, Rebuilding, PFA", "PFA"},
        {withDrives(kValid | DA_STATE_INCOMPLETE | DA_STATE_MISSING_PD, {}), "Incomplete",
         "Incomplete, Missing PD", "Missing PD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ArrayCfgReply reply({c.array});
        const uint32_t length = reply.size() - 64;
        char text[96];
        // The return value is the length of the text without its terminator.
        EXPECT_EQ(decod_getStringDiskArrayOpStatus(text, reply.entry(0), length, nullptr),
                  static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(text, c.text);
        decod_getStringDiskArrayOpStatusEx(text, reply.entry(0), length, nullptr);
        EXPECT_STREQ(text, c.listText);
        decod_getStringDiskArrayIncompleteArrayStatus(text, reply.entry(0), length);
        EXPECT_STREQ(text, c.incomplete);
    }
    uint16_t slots[3];
    uint32_t count = 0;
    ArrayCfgReply reply({withDrives(kValid, {})});
    // 115 is one byte less than the fixed part of an array entry.
    EXPECT_EQ(decod_getDiskArrayOpStatus(reply.entry(0), 115, slots, &count, nullptr),
              I2_RC_INVALID_DATA_BUFFER);
    EXPECT_EQ(decod_getDiskArrayOpStatus(nullptr, 200, slots, &count, nullptr),
              I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(decod_isDiskArrayPDMEnabled(1u << 18), 1);
    EXPECT_EQ(decod_isDiskArrayPDMEnabled(1u << 16), 0);
    EXPECT_EQ(decod_isDiskArrayMPEnabled(1u << 16), 1);
    // With every other bit set the answer is still 0, so only bit 16 counts.
    EXPECT_EQ(decod_isDiskArrayMPEnabled(~(1u << 16)), 0);
}

// The four drives offer 100, 101, 110 and 100 GiB for use. A logical drive takes the same extent
// on each member, so the smallest drive sets the partition size and space beyond it on larger
// drives is not counted for the array.
TEST(DiskArraySizes, DriveSizesAndFreeSpaceOfTheFixture) {
    ArrayCfgReply reply(twoArrays());
    const uint8_t* first = reply.entry(0);
    const uint32_t length = static_cast<uint32_t>(reply.offsets[1] - reply.offsets[0]);
    Controller c;
    uint64_t bytes = 0;
    ASSERT_EQ(decod_getDiskArrayPhysicalSize(first, length, &bytes), I2_RC_NO_ERROR);
    // 120 + 120 + 130 + 120, the physical sizes, which are summed as they are.
    EXPECT_EQ(bytes, 490 * kGiB);
    ASSERT_EQ(decod_getPartitionConfigurableSize(first, length, &bytes), I2_RC_NO_ERROR);
    EXPECT_EQ(bytes, 100 * kGiB);
    ASSERT_EQ(decod_getDiskArrayConfigurableSize(first, length, &bytes), I2_RC_NO_ERROR);
    // Four times the smallest, 400 GiB, and not the sum of 411.
    EXPECT_EQ(bytes, 400 * kGiB);
    ASSERT_EQ(decod_getPartitionMaxConfigurableSize(first, length, &bytes), I2_RC_NO_ERROR);
    EXPECT_EQ(bytes, 110 * kGiB);

    // The two logical drives fill [0, 300 MiB) of every drive.
    DiskArrayFragmentList list{};
    ASSERT_EQ(decod_getDiskArrayFreeFragments(&c.features, &c.caps, first, length, &list),
              I2_RC_NO_ERROR);
    ASSERT_EQ(list.dfl_u32Count, 1u);
    // The extents [0, 200 MiB) and [200 MiB, 300 MiB) touch, so no gap is left between them.
    EXPECT_EQ(list.dfl_aFragments[0].daf_u64Start, 300 * kMiB);
    EXPECT_EQ(list.dfl_aFragments[0].daf_u64Length, 100 * kGiB - 300 * kMiB);
    ASSERT_EQ(decod_getDiskArrayAvailableSize(&c.features, &c.caps, first, length, &bytes),
              I2_RC_NO_ERROR);
    // The free length of one drive times the four drives.
    EXPECT_EQ(bytes, 4 * (100 * kGiB - 300 * kMiB));
    ASSERT_EQ(decod_getDiskArrayMaxSupportedSize(&c.features, &c.caps, first, length, &bytes),
              I2_RC_NO_ERROR);
    EXPECT_EQ(bytes, 4 * (100 * kGiB - 300 * kMiB));

    ASSERT_EQ(decod_getDiskArrayPhyDrvFreeSize(first, length, 5, &bytes), I2_RC_NO_ERROR);
    // For a single drive its own 110 GiB is the limit, not the partition of 100 GiB.
    EXPECT_EQ(bytes, 110 * kGiB - 300 * kMiB);
    // Drive 8 exists in the reply but belongs to the other array.
    EXPECT_EQ(decod_getDiskArrayPhyDrvFreeSize(first, length, 8, &bytes), I2_RC_NOT_FOUND);

    // The second array: a 5 GiB logical drive at 10 GiB of a 40 GiB partition.
    ASSERT_EQ(decod_getDiskArrayFreeFragments(&c.features, &c.caps, reply.entry(1),
                                              reply.size() - static_cast<uint32_t>(reply.offsets[1]),
                                              &list),
              I2_RC_NO_ERROR);
    // Free space lies at [0, 10 GiB) and [15 GiB, 40 GiB).
    ASSERT_EQ(list.dfl_u32Count, 2u);
    EXPECT_EQ(list.dfl_aFragments[1].daf_u64Start, 15 * kGiB);
    EXPECT_EQ(list.dfl_aFragments[1].daf_u64Length, 25 * kGiB);
    ASSERT_EQ(decod_getDiskArrayMaxSupportedSize(&c.features, &c.caps, reply.entry(1),
                                                 reply.size() - static_cast<uint32_t>(reply.offsets[1]),
                                                 &bytes),
              I2_RC_NO_ERROR);
    // One logical drive needs one unbroken extent, so only the larger fragment counts: 25 GiB on
    // two drives, not the 35 GiB free on each.
    EXPECT_EQ(bytes, 2 * 25 * kGiB);
}

TEST(DiskArraySizes, ArrayWithoutDrivesAndOverlappingLogicalDrives) {
    Controller c;
    ArrayCfgReply empty({withDrives(kValid, {})});
    const uint32_t length = empty.size() - 64;
    uint64_t bytes = 0;
    ASSERT_EQ(decod_getPartitionConfigurableSize(empty.entry(0), length, &bytes), I2_RC_NO_ERROR);
    // With no drive to lower it, the minimum stays at the largest 64-bit value cut down to whole
    // sectors: (2^55 - 1) * 512 = 2^64 - 512. Callers must not take this for a real size.
    EXPECT_EQ(bytes, std::numeric_limits<uint64_t>::max() - 511);
    ASSERT_EQ(decod_getDiskArrayConfigurableSize(empty.entry(0), length, &bytes), I2_RC_NO_ERROR);
    // Multiplying by zero drives brings the array size back to 0.
    EXPECT_EQ(bytes, 0u);
    ASSERT_EQ(decod_getPartitionMaxConfigurableSize(empty.entry(0), length, &bytes),
              I2_RC_NO_ERROR);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(decod_getDiskArrayPhysicalSize(empty.entry(0), 100, &bytes),
              I2_RC_INVALID_DATA_BUFFER);

    ArraySpec overlapping = withDrives(kValid, {kWorking});
    overlapping.drives[0].configurableSectors = 10 * kGiBSectors;
    // The first logical drive takes [0, 4 GiB), so the second, starting at 3 GiB, no longer lies
    // in any free fragment.
    overlapping.logDrvs = {{0, 0, {1}, 0, 4 * kGiBSectors}, {1, 0, {1}, 3 * kGiBSectors, kGiBSectors}};
    ArrayCfgReply reply({overlapping});
    DiskArrayFragmentList list{};
    // A marker that would be lost if the decoder built its result directly in the caller's list.
    list.dfl_u32Count = 77;
    EXPECT_EQ(decod_getDiskArrayFreeFragments(&c.features, &c.caps, reply.entry(0),
                                              reply.size() - 64, &list),
              I2_RC_INVALID_DATA_BUFFER);
    EXPECT_EQ(list.dfl_u32Count, 77u) << "the caller's list is left alone on failure";
}

// Builds a list from {start, length} pairs in bytes. The count starts at 0 and serves as the index
// while the list fills.
DiskArrayFragmentList fragments(std::vector<std::pair<uint64_t, uint64_t>> extents) {
    DiskArrayFragmentList list{};
    for (auto [start, length] : extents)
        list.dfl_aFragments[list.dfl_u32Count++] = {start, length};
    return list;
}

// Reads only the counted fragments, so whatever remains behind the count does not affect a
// comparison.
std::vector<std::pair<uint64_t, uint64_t>> extentsOf(const DiskArrayFragmentList& list) {
    std::vector<std::pair<uint64_t, uint64_t>> out;
    for (uint32_t i = 0; i < list.dfl_u32Count; ++i)
        out.emplace_back(list.dfl_aFragments[i].daf_u64Start, list.dfl_aFragments[i].daf_u64Length);
    return out;
}

// Taking an extent out of a fragment leaves a head, a tail, both or neither. Pieces under 4 MiB
// are dropped: an extent from 8 MiB to 1021 MiB in 1 GiB keeps the 8 MiB head and loses the 3 MiB
// tail. The extent must lie wholly within one fragment; one that starts in the last sector of a
// fragment and runs past it is refused.
TEST(FreeFragments, BreakingOneExtentOut) {
    using Extents = std::vector<std::pair<uint64_t, uint64_t>>;
    struct Case {
        const char* name;
        Extents before;
        // The extent is in sectors while the fragments before and after are in bytes.
        uint64_t start, length;  // sectors
        uint16_t kept;           // limit 7
        uint32_t result;
        Extents after;
    } cases[] = {
        {"middle of 100 GiB: two fragments", {{0, 100 * kGiB}}, 10 * kGiBSectors,
         10 * kGiBSectors, 8, I2_RC_NO_ERROR, {{0, 10 * kGiB}, {20 * kGiB, 80 * kGiB}}},
        {"from the start leaving 1 MiB: none", {{0, 100 * kGiB}}, 0,
         100 * kGiBSectors - kMiBSectors, 8, I2_RC_NO_ERROR, {}},
        {"the whole fragment", {{0, kGiB}, {2 * kGiB, kGiB}}, 0, kGiBSectors, 8, I2_RC_NO_ERROR,
         {{2 * kGiB, kGiB}}},
        {"at the end", {{0, kGiB}}, kGiBSectors / 2, kGiBSectors / 2, 8, I2_RC_NO_ERROR,
         {{0, kGiB / 2}}},
        {"at the end leaving 3 MiB", {{0, kGiB}}, 3 * kMiBSectors, kGiBSectors - 3 * kMiBSectors,
         8, I2_RC_NO_ERROR, {}},
        {"inside, short tail dropped", {{0, kGiB}}, 0 + kMiBSectors * 8, kGiBSectors - 11 * kMiBSectors,
         8, I2_RC_NO_ERROR, {{0, 8 * kMiB}}},
        {"inside, short head dropped", {{0, kGiB}}, 2 * kMiBSectors, 10 * kMiBSectors, 8,
         I2_RC_NO_ERROR, {{12 * kMiB, kGiB - 12 * kMiB}}},
        {"inside, exactly 4 MiB pieces kept", {{0, 12 * kMiB}}, 4 * kMiBSectors, 4 * kMiBSectors,
         8, I2_RC_NO_ERROR, {{0, 4 * kMiB}, {8 * kMiB, 4 * kMiB}}},
        {"full list drops the tail", {{0, kGiB}, {2 * kGiB, kGiB}}, 100 * kMiBSectors,
         100 * kMiBSectors, 2, I2_RC_NO_ERROR, {{0, 100 * kMiB}, {2 * kGiB, kGiB}}},
        {"the tail goes right after its fragment", {{0, kGiB}, {2 * kGiB, kGiB}, {4 * kGiB, kGiB}},
         2 * kGiBSectors + 100 * kMiBSectors, 100 * kMiBSectors, 8, I2_RC_NO_ERROR,
         {{0, kGiB}, {2 * kGiB, 100 * kMiB}, {2 * kGiB + 200 * kMiB, kGiB - 200 * kMiB},
          {4 * kGiB, kGiB}}},
        {"in no fragment", {{0, kGiB}, {2 * kGiB, kGiB}}, kGiBSectors - 1, 2, 8,
         I2_RC_INVALID_DATA_BUFFER, {{0, kGiB}, {2 * kGiB, kGiB}}},
        {"beyond 64 bits", {{0, ~uint64_t{0}}}, ~uint64_t{0} / 512, 1, 8,
         I2_RC_INVALID_DATA_BUFFER, {{0, ~uint64_t{0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Controller controller;
        // This limit also bounds the list. With 2 and two fragments present, a split has no room
        // for a third, so the head stays and the tail from 200 MiB is lost.
        controller.caps.fc_u16MaxLogDrvPerArray = c.kept;
        DiskArrayFragmentList list = fragments(c.before);
        EXPECT_EQ(decod_breakFragments(&controller.features, &controller.caps, &list, c.start,
                                       c.length),
                  c.result);
        // Checked after failures too, where the list must be as it was before. In the 64-bit row
        // the extent ends at 2^55 sectors, which is 2^64 bytes and cannot be represented.
        EXPECT_EQ(extentsOf(list), c.after);
    }
}

// Removing from the middle moves the later fragments down and keeps their order.
TEST(FreeFragments, RemoveFragment) {
    DiskArrayFragmentList list = fragments({{0, 1}, {2, 1}, {4, 1}});
    ASSERT_EQ(decod_removeFragment(&list, 1), I2_RC_NO_ERROR);
    EXPECT_EQ(extentsOf(list), (std::vector<std::pair<uint64_t, uint64_t>>{{0, 1}, {4, 1}}));
    // Two fragments remain, so index 2, valid before the removal, is now one past the end.
    EXPECT_EQ(decod_removeFragment(&list, 2), I2_RC_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(decod_removeFragment(nullptr, 0), I2_RC_INVALID_PARAMETER);
    list.dfl_u32Count = DECOD_MAX_FRAGMENTS + 1;
    // A count above the list's capacity is refused even though index 0 would be in range.
    EXPECT_EQ(decod_removeFragment(&list, 0), I2_RC_INVALID_PARAMETER);
}

// The partition is first rounded down to whole stripes, then multiplied by the drives left for
// data. A stripe of 64 means steps of 128, so 1000 becomes 7 * 128 = 896. Level 80 gives up one
// drive per axle and level 96 two: six drives on two axles at level 80 leave 4 * 896. Too few
// drives for the level give 0 and not a wrapped difference.
TEST(SizeConversions, LogicalFromPartition) {
    struct Case {
        uint64_t partition;
        uint16_t drives;
        uint32_t level;
        uint16_t axles;
        uint64_t stripe;
        uint64_t logical;
    } cases[] = {
        {1000, 4, 0, 1, 64, 896 * 4},   // 1000 rounds down to 896 first
        {1000, 4, 10, 1, 64, 896 * 4},  // JBOD
        {1000, 2, 1, 1, 64, 896},
        {1000, 4, 16, 2, 64, 896 * 2},
        {1000, 3, 95, 1, 64, 896 * 3 / 2},
        {1000, 4, 5, 1, 64, 896 * 3},
        {1000, 4, 245, 1, 64, 896 * 3},
        {1000, 4, 6, 1, 64, 896 * 2},
        {1000, 6, 80, 2, 64, 896 * 4},
        {1000, 4, 81, 2, 64, 896},
        {1000, 8, 96, 2, 64, 896 * 4},
        {1000, 2, 0, 1, 0, 2000},  // no stripe, no rounding
        {1000, 4, 3, 1, 64, 0},    // a level without a rule
        // drive counts at or below the parity
        {1000, 1, 5, 1, 64, 0},
        {1000, 2, 6, 1, 64, 0},
        {1000, 2, 80, 2, 64, 0},
        {1000, 3, 80, 4, 64, 0},
        {1000, 2, 81, 2, 64, 0},
        {1000, 4, 96, 2, 64, 0},
        {1000, 0, 0, 1, 64, 0},
        {~uint64_t{0}, 65535, 0, 1, 0, ~uint64_t{0}},  // saturates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.drives << " drives");
        EXPECT_EQ(decod_convertPartitionSizeToLogSize(c.partition, c.drives, c.level, c.axles,
                                                      c.stripe),
                  c.logical);
        // The physical size is the partition times the drives, and for the saturating row that
        // product would itself wrap in 64 bits, so the second conversion is left out there.
        if (c.partition != ~uint64_t{0}) {
            EXPECT_EQ(decod_convertPhySizeToLogSize(c.partition * c.drives, c.drives, c.level,
                                                    c.axles, c.stripe),
                      c.logical);
        }
    }
}

// The reverse direction divides and then rounds up, so that the partitions hold at least the size
// asked for: 3000 on RAID 5 with four drives is 1000 each, raised to 8 * 128 = 1024. A nonzero
// size never becomes 0 when data drives exist; 1 over three drives gives 1.
TEST(SizeConversions, PartitionFromLogical) {
    struct Case {
        uint64_t logical;
        uint16_t drives;
        uint32_t level;
        uint16_t axles;
        uint64_t perDrive;
        // Counted before mirroring is taken into account. Level 1 with four drives reports 4
        // although the size is divided by 2, and level 81 reports 2 while each drive holds the
        // full 3000.
        uint16_t dataDrives;
        uint64_t rounded;  // stripe 64
    } cases[] = {
        {3000, 4, 0, 1, 750, 4, 768},
        {3000, 4, 1, 1, 1500, 4, 1536},
        {3000, 4, 5, 1, 1000, 3, 1024},
        {3072, 4, 5, 1, 1024, 3, 1024},  // a multiple stays
        {3000, 4, 6, 1, 1500, 2, 1536},
        {3000, 6, 80, 2, 750, 4, 768},
        {3000, 4, 81, 2, 3000, 2, 3072},
        {3000, 8, 96, 2, 750, 4, 768},
        {1, 4, 5, 1, 1, 3, 128},  // smaller than the divisor: 1
        {0, 4, 5, 1, 0, 3, 0},
        {3000, 1, 5, 1, 0, 0, 0},  // no data drive
        {3000, 4, 96, 2, 0, 0, 0},
        {3000, 0, 0, 1, 0, 0, 0},
        {3000, 4, 11, 1, 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.drives << " drives, "
                                        << c.logical);
        // The marker shows that the output is written even in the rows that yield 0.
        uint16_t dataDrives = 0xFFFF;
        EXPECT_EQ(decod_logSizeToPartitionSizeNoRounding(c.logical, c.drives, c.level, c.axles,
                                                         &dataDrives),
                  c.perDrive);
        EXPECT_EQ(dataDrives, c.dataDrives);
        EXPECT_EQ(decod_convertLogSizeToPartitionSize(c.logical, c.drives, c.level, c.axles, 64),
                  c.rounded);
        // All drives are counted, parity included: 1024 * 4 = 4096 for the first RAID 5 row.
        EXPECT_EQ(decod_convertLogSizeToPhySize(c.logical, c.drives, c.level, c.axles, 64),
                  c.rounded * c.drives);
    }
    // A stripe of 0 turns rounding off.
    EXPECT_EQ(decod_convertLogSizeToPartitionSize(3000, 4, 5, 1, 0), 1000u);
    // Half of the largest value rounds up to 2^63, and two such drives would need 2^64, so the
    // result stays at the maximum instead of wrapping to 0.
    EXPECT_EQ(decod_convertLogSizeToPhySize(~uint64_t{0}, 2, 0, 1, 64), ~uint64_t{0});
}

}  // namespace
