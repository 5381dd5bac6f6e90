// The array configuration calls end to end against the simulated subsystem:
// the chunked read, creation under the configuration lock, deletion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "storage/api/array_transfer.h"
#include "testing/simulated_storage.h"
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_storage_model.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/i2_array_config.h"
#include "tidecore/i2_services.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"
#include "testing/joined_thread.h"

namespace {

using namespace testing_support;

constexpr uint32_t kRoom = 524280;

uint64_t le(const uint8_t* d, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= uint64_t(d[i]) << (8 * i);
    return v;
}

using tidecore::oneObject;

// Array 0 of the standard set with LOGICALDRIVES logical drives in all and a
// list of LISTWORDS words: its configuration is 344 + 4 x max(n, 1) + 304 x
// logical drives bytes.
SimSubsystemModel configOf(unsigned logicalDrives, unsigned listWords) {
    SimSubsystemModel m;
    m.storage.arrays.at(0).setNumber("listWords", listWords);
    for (unsigned id = 1; id < logicalDrives; ++id) {
        SimObject ld = simLogicalDrive(static_cast<uint16_t>(id));
        ld.setNumber("array", 0);
        ld.setNumber("sectors", 2000 + 2 * id);  // RAID 5 of three: 1000 + id per drive
        m.storage.logicalDrives.push_back(std::move(ld));
    }
    m.storage.derive();
    return m;
}

// The configuration as the device holds it, in one piece.
std::vector<uint8_t> deviceConfiguration(SimulatedSubsystem& sim) {
    SimCommand c;
    c.block = firmwareBlock(0x0402);
    c.block[14] = 1;
    c.cdbLength = 16;
    c.dataCapacity = 1u << 20;
    SimReply r = arrayConfigurationRead(sim, c);
    std::memcpy(&r.data[36], &r.data[32], 4);
    return r.data;
}

class ArrayConfig : public ::testing::Test {
protected:
    void start(SimSubsystemModel model) {
        storage.reset();
        storage = std::make_unique<SimulatedStorage>(std::vector<SimSubsystemModel>{std::move(model)});
    }
    SimulatedSubsystem& sim() { return storage->subsystem(); }
    static uint64_t dev() { return SimulatedStorage::device(); }

    std::unique_ptr<SimulatedStorage> storage;
};

// ---- The chunked read -----------------------------------------------------------

struct ReadCase {
    unsigned logicalDrives, listWords;
    uint32_t total;
    std::vector<uint16_t> lengths;  // of the 0x0402 commands
    std::vector<uint16_t> offsets;
    uint8_t lastUnitBits;
};

class ChunkedRead : public ArrayConfig, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ChunkedRead, ReadsTheWholeConfigurationByteExact) {
    const ReadCase& c = GetParam();
    start(configOf(c.logicalDrives, c.listWords));
    const std::vector<uint8_t> expected = deviceConfiguration(sim());
    ASSERT_EQ(expected.size(), 64u + c.total);
    sim().clearRecord();

    std::vector<uint8_t> out(kRoom, 0xEE);
    ObjectQueryRequest q = oneObject(0);
    ASSERT_EQ(i2_getDiskArrayConfig(dev(), 1, &q, out.data(), kRoom), 0u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + expected.size(), out.end(), [](uint8_t b) { return b == 0; }));

    std::vector<uint16_t> lengths, offsets;
    uint8_t unitBits = 0;
    for (const auto& r : sim().recorded(0x0402)) {
        lengths.push_back(static_cast<uint16_t>(r.cdb[10] << 8 | r.cdb[11]));
        offsets.push_back(static_cast<uint16_t>(r.cdb[12] << 8 | r.cdb[13]));
        unitBits = r.cdb[15] >> 6;
        EXPECT_EQ(r.cdb[4], sim().recorded(0x0106).at(0).cdb[4]);  // the unique id in every read
    }
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(offsets, c.offsets);
    EXPECT_EQ(unitBits, c.lastUnitBits);
    EXPECT_EQ(sim().recorded(0x0105).size(), 1u);
    EXPECT_EQ(sim().recorded(0x04FC).size(), c.lengths.size() > 1 ? 1u : 0u);
    EXPECT_EQ(sim().recorded(0x0106).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ChunkedRead,
    ::testing::Values(
        // One command up to 65,471 bytes.
        ReadCase{200, 1081, 65468, {65535}, {0}, 0},
        // Two chunks of 65,471 bytes from there up to 130,942.
        ReadCase{200, 1082, 65472, {65535, 65535, 65535}, {0, 0, 65471}, 0},
        ReadCase{256, 13193, 130940, {65535, 65535, 65535}, {0, 0, 65471}, 0},
        // Then chunks of 61,440, the third at 122,880 bytes = 240 units of 512.
        ReadCase{256, 13194, 130944, {65535, 61504, 61504, 61504}, {0, 0, 61440, 240}, 1}));

TEST_F(ArrayConfig, ADeviceThatNeedsNoUniqueIdIsReadInChunksWithoutOne) {
    SimSubsystemModel m = configOf(256, 13194);  // three chunks
    m.controllers.at(0).object.setNumber("hostInterface", FEATURE_HOST_INTERFACE_NO_UNIQUE_ID);
    m.controllers.at(0).object.setNumber("noUniqueCommandId", 1);
    start(std::move(m));
    const std::vector<uint8_t> expected = deviceConfiguration(sim());
    sim().clearRecord();
    std::vector<uint8_t> out(kRoom);
    ObjectQueryRequest q = oneObject(0);
    ASSERT_EQ(i2_getDiskArrayConfig(dev(), 1, &q, out.data(), kRoom), 0u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
    EXPECT_EQ(sim().recorded(0x0402).size(), 4u);
    for (const auto& r : sim().recorded(0x0402)) EXPECT_EQ(r.cdb[4], 0u);
    EXPECT_TRUE(sim().recorded(0x0105).empty());
    EXPECT_TRUE(sim().recorded(0x04FC).empty());
    EXPECT_TRUE(sim().recorded(0x0106).empty());
}

TEST_F(ArrayConfig, AConfigurationThatDoesNotFitWithItsHeaderIsRefusedUntouched) {
    start(configOf(256, 13194));  // three chunks
    const uint32_t total = 130944;
    for (uint32_t room : {total + 1, total + 63, uint32_t{700}}) {
        SCOPED_TRACE(room);
        std::vector<uint8_t> out(room + 64, 0xEE);  // room past the size given shows any overrun
        ObjectQueryRequest q = oneObject(0);
        sim().clearRecord();
        EXPECT_EQ(i2_getDiskArrayConfig(dev(), 1, &q, out.data(), room), I2_RC_BUFFER_IS_TOO_SMALL);
        EXPECT_TRUE(std::all_of(out.begin(), out.begin() + room, [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(out.begin() + room, out.end(), [](uint8_t b) { return b == 0xEE; }));
        EXPECT_EQ(sim().recorded(0x0402).size(), 1u);
        EXPECT_EQ(sim().recorded(0x0106).size(), 1u);  // the unique id goes back
    }
    std::vector<uint8_t> out(total + 64);
    ObjectQueryRequest q = oneObject(0);
    EXPECT_EQ(i2_getDiskArrayConfig(dev(), 1, &q, out.data(), total + 64), 0u);
    // A small configuration (652 bytes) one byte short of its header.
    start(SimSubsystemModel{});
    out.assign(700, 0);
    EXPECT_EQ(i2_getDiskArrayConfig(dev(), 1, &q, out.data(), 652 + 63), I2_RC_BUFFER_IS_TOO_SMALL);
    EXPECT_EQ(i2_getDiskArrayConfig(dev(), 1, &q, out.data(), 652 + 64), 0u);
}

TEST_F(ArrayConfig, AFailedChunkIsTheResultThoughTheReadIsEndedAndTheIdReleased) {
    start(configOf(256, 13194));
    sim().clearRecord();
    // The first read is held until the chunk after it is set to fail.
    sim().scriptStall(1, 0x0402);
    std::vector<uint8_t> out(kRoom);
    uint32_t rc = 0;
    testing_support::JoinedThread call(
        [&] {
            ObjectQueryRequest q = oneObject(0);
            rc = i2_getDiskArrayConfig(dev(), 1, &q, out.data(), kRoom);
        },
        [&] { sim().releaseStalls(); });
    ASSERT_TRUE(sim().waitForStalled(1));
    sim().scriptSense(SimSense::firmware(kFwInvalidParameter), 1, 0x0402);
    sim().releaseStalls();
    call.join();
    EXPECT_NE(rc, 0u);  // the chunk's failure, though the end command succeeds
    EXPECT_EQ(sim().recorded(0x0402).size(), 2u);
    EXPECT_EQ(sim().recorded(0x04FC).size(), 1u);
    EXPECT_EQ(sim().recorded(0x0106).size(), 1u);
}

// Each command of a chunked read failing in turn: its result comes back, the
// unique id goes back once it was given, and only then.
TEST_F(ArrayConfig, EachFailingCommandOfAReadIsTheResultAndTheIdGoesBack) {
    struct Case {
        uint16_t failing;
        size_t reads, ends, releases;
    };
    for (const Case& c : {Case{0x0105, 0, 0, 0}, Case{0x0402, 1, 0, 1}, Case{0x04FC, 4, 1, 1}}) {
        SCOPED_TRACE(c.failing);
        start(configOf(256, 13194));  // three chunks
        sim().clearRecord();
        sim().scriptSense(SimSense::firmware(kFwInvalidParameter), 1, c.failing);
        std::vector<uint8_t> out(kRoom);
        ObjectQueryRequest q = oneObject(0);
        EXPECT_NE(i2_getDiskArrayConfig(dev(), 1, &q, out.data(), kRoom), 0u);
        EXPECT_EQ(sim().recorded(0x0402).size(), c.reads);
        EXPECT_EQ(sim().recorded(0x04FC).size(), c.ends);
        EXPECT_EQ(sim().recorded(0x0106).size(), c.releases);
    }
}

// A device that gives the configuration a different size after the first
// read: the output holds the size that was read and judged, never more.
TEST_F(ArrayConfig, ASizeChangedBetweenChunksNeitherOverrunsNorShowsInTheHeader) {
    start(configOf(256, 13194));  // three chunks
    const std::vector<uint8_t> expected = deviceConfiguration(sim());
    const uint32_t total = 130944;
    for (uint32_t claimed : {total + 1, uint32_t{1} << 20, UINT32_MAX}) {
        SCOPED_TRACE(claimed);
        unsigned reads = 0;
        sim().setHandler(0x0402, [&](SimulatedSubsystem& s, const SimCommand& c) {
            SimReply r = arrayConfigurationRead(s, c);
            if (reads++ > 0 && r.data.size() >= 40) {
                std::memcpy(&r.data[32], &claimed, 4);
                std::memcpy(&r.data[36], &claimed, 4);
            }
            return r;
        });
        std::vector<uint8_t> out(total + 64 + 4096, 0xEE);
        ObjectQueryRequest q = oneObject(0);
        ASSERT_EQ(i2_getDiskArrayConfig(dev(), 1, &q, out.data(), total + 64), 0u);
        EXPECT_TRUE(std::equal(expected.begin() + 64, expected.end(), out.begin() + 64));
        EXPECT_EQ(le(out.data() + 32, 4), total);
        EXPECT_EQ(le(out.data() + 36, 4), total);
        EXPECT_TRUE(std::all_of(out.begin() + total + 64, out.end(), [](uint8_t b) { return b == 0xEE; }));
    }
}

// ---- Creation and deletion ------------------------------------------------------

// The standard set with drives 5 to 7 free beside drive 4, and logical
// drive 0 of array 0 small enough to leave free space behind it.
SimSubsystemModel fourFreeDrives() {
    SimSubsystemModel m;
    m.storage.logicalDrives.at(0).setNumber("sectors", 2000000);
    for (uint16_t id = 5; id <= 7; ++id) m.storage.drives.push_back(simDrive(id));
    m.storage.derive();
    return m;
}

template <size_t N>
struct ArrayRequest {
    DiskArrayAddRequest head{};
    LogDrvRequestEntry lds[N]{};
};

// DRIVES drives from FIRSTDRIVE on, N RAID 0 logical drives of 2^20 sectors.
template <size_t N>
ArrayRequest<N> arrayRequest(uint32_t firstDrive, uint32_t drives) {
    ArrayRequest<N> r{};
    r.head.daa_u8AutoArrayId = 1;
    r.head.daa_u32DriveCount = drives;
    for (uint32_t i = 0; i < drives; ++i) r.head.daa_au32DriveIds[i] = firstDrive + i;
    r.head.daa_u16LogDrvCount = N;
    for (LogDrvRequestEntry& e : r.lds) {
        e.ldr_u16LogDrvId = LOGDRV_ID_AUTO;
        e.ldr_u16DriveCount = static_cast<uint16_t>(drives);
        e.ldr_u64Size = 1 << 20;
        e.ldr_u16StripeSize = 128;
        e.ldr_u16SectorSize = 512;
    }
    return r;
}

ArrayRequest<2> fourDrivesTwoLogicalDrives() {
    auto r = arrayRequest<2>(4, 4);
    std::memcpy(r.head.daa_au8Text, "Tides", 5);
    r.lds[0].ldr_u8RaidLevel = 5;
    r.lds[0].ldr_u64Size = 1000000;  // rounds up to 1,000,064 sectors (64 KiB steps)
    r.lds[1].ldr_u64Size = 0;
    r.lds[1].ldr_u8UseMaxSize = 1;
    return r;
}

// A logical drive add request for ARRAY with room for two RAID 5 entries
// over the three drives of the standard array.
struct LogDrvAdd {
    LogDrvAddRequest head{};
    LogDrvRequestEntry ld[2]{};
};
LogDrvAdd logDrvAdd(uint32_t array, uint32_t count) {
    LogDrvAdd add{};
    add.head.lda_u32ArrayId = array;
    add.head.lda_u32Count = count;
    for (auto& e : add.ld) {
        e = fourDrivesTwoLogicalDrives().lds[0];
        e.ldr_u16DriveCount = 3;
        e.ldr_u64Size = 1000;
    }
    return add;
}
constexpr uint32_t kOneLogDrvAdd = sizeof(LogDrvAddRequest) + sizeof(LogDrvRequestEntry);

struct ConfigView {
    std::vector<uint8_t> buffer;
    const uint8_t* entry = nullptr;
    uint32_t length = 0;
};

ConfigView readArray(uint32_t id) {
    ConfigView v;
    v.buffer.resize(kRoom);
    ObjectQueryRequest q = oneObject(id);
    EXPECT_EQ(i2_getDiskArrayConfig(SimulatedStorage::device(), 1, &q, v.buffer.data(), kRoom), 0u);
    EXPECT_EQ(decod_locateBufferNextDiskArrayCfg(v.buffer.data(), kRoom, 0, &v.entry, &v.length), 0u);
    return v;
}

TEST_F(ArrayConfig, AnArrayCreatedWithTwoLogicalDrivesIsReadBackAndDeletedAgain) {
    start(fourFreeDrives());
    auto r = fourDrivesTwoLogicalDrives();
    sim().clearRecord();
    ASSERT_EQ(i2_addDiskArray(dev(), 1, &r), 0u);
    // Lock, one chunk, unlock; a small image goes without begin and end.
    EXPECT_EQ(sim().recorded(0x0107).size(), 1u);
    ASSERT_EQ(sim().recorded(0x0400).size(), 1u);
    EXPECT_EQ(sim().recorded(0x0108).size(), 1u);
    EXPECT_TRUE(sim().recorded(0x04FB).empty());
    EXPECT_TRUE(sim().recorded(0x04FD).empty());
    EXPECT_FALSE(sim().lockState().held);

    ConfigView v = readArray(1);
    EXPECT_EQ(le(v.entry + 32, 2), 1u);
    uint16_t ids[8] = {};
    ASSERT_EQ(decod_getDiskArrayPhyDrvIds(v.entry, v.length, ids, 8), 4u);
    EXPECT_EQ(std::vector<uint16_t>(ids, ids + 4), (std::vector<uint16_t>{4, 5, 6, 7}));
    const uint8_t* ld = nullptr;
    ASSERT_EQ(decod_locateBufferNextLogDrvInDiskArray(v.entry, v.length, 0, &ld), 0u);
    EXPECT_EQ(ld[12], 5u);
    // RAID 5 of four: a third of 1,000,064 sectors per drive, up to whole stripes (256 sectors).
    const uint64_t first = le(ld + 136 + 24 + 12, 8);
    EXPECT_EQ(first, 333568u);
    EXPECT_EQ(le(ld + 136 + 24 + 4, 8), 0u);
    const uint16_t firstId = static_cast<uint16_t>(le(ld + 4, 2));
    ASSERT_EQ(decod_locateBufferNextLogDrvInDiskArray(v.entry, v.length, static_cast<uint32_t>(ld - v.entry), &ld), 0u);
    EXPECT_EQ(ld[12], 0u);
    EXPECT_EQ(le(ld + 136 + 24 + 4, 8), first);  // the maximum drive follows the first
    uint64_t partition = 0;
    ASSERT_EQ(decod_getPartitionConfigurableSize(v.entry, v.length, &partition), 0u);
    const uint64_t rest = partition / 512 - first;
    const uint64_t second = le(ld + 136 + 24 + 12, 8);
    EXPECT_LE(second, rest - 1);       // one sector kept back
    EXPECT_GT(second, rest - 1 - 256); // whole stripes
    const uint16_t secondId = static_cast<uint16_t>(le(ld + 4, 2));

    // Delete one logical drive, then the array: its drives are free again.
    uint32_t ldList[4] = {0, 0, 1, secondId};
    ASSERT_EQ(i2_delLogDrv(dev(), 1, ldList, sizeof ldList), 0u);
    v = readArray(1);
    EXPECT_EQ(le(v.entry + 34, 2), 1u);
    EXPECT_EQ(decod_locateBufferLogDrvInDaPrecise(v.entry, v.length, secondId, &ld), I2_RC_NOT_FOUND);
    EXPECT_EQ(decod_locateBufferLogDrvInDaPrecise(v.entry, v.length, firstId, &ld), 0u);
    uint32_t arrays[2] = {1, 1};
    ASSERT_EQ(i2_delDiskArray(dev(), 1, arrays, sizeof arrays), 0u);
    auto& s = sim().storage();
    EXPECT_EQ(s.arrays.size(), 1u);
    EXPECT_EQ(s.logicalDrives.size(), 1u);
    for (uint16_t id = 4; id <= 7; ++id) EXPECT_EQ(s.find(s.drives, id)->number("array"), kSimNoArray);
}

TEST_F(ArrayConfig, LogicalDrivesThatDoNotFitAreRefusedBeforeTheLock) {
    start(fourFreeDrives());
    sim().clearRecord();
    for (uint64_t sectors : {uint64_t{1} << 40, UINT64_MAX / 512, UINT64_MAX}) {
        SCOPED_TRACE(sectors);
        auto r = fourDrivesTwoLogicalDrives();
        r.lds[0].ldr_u64Size = sectors;
        EXPECT_EQ(i2_addDiskArray(dev(), 1, &r), I2_RC_NOT_ENOUGH_FREE_SPACE);
    }
    // The first takes the space, the maximum one finds none left.
    auto r = fourDrivesTwoLogicalDrives();
    r.lds[0].ldr_u64Size = 3 * 1953525168ull - 3 * 4096;
    EXPECT_EQ(i2_addDiskArray(dev(), 1, &r), I2_RC_INVALID_LOGICAL_DRIVE_SIZE);
    EXPECT_TRUE(sim().recorded(0x0107).empty());
    EXPECT_EQ(sim().storage().arrays.size(), 1u);
}

TEST_F(ArrayConfig, ALockHeldByAnotherSessionRefusesTheChangeAndLeavesTheModel) {
    start(fourFreeDrives());
    I2LockInfo other{};
    ASSERT_EQ(i2_lock(dev(), 2, 300, &other), 0u);
    sim().clearRecord();
    auto r = fourDrivesTwoLogicalDrives();
    EXPECT_NE(i2_addDiskArray(dev(), 1, &r), 0u);

    LogDrvAdd add = logDrvAdd(0, 1);
    EXPECT_NE(i2_addLogDrv(dev(), 1, &add, kOneLogDrvAdd), 0u);
    uint32_t arrays[2] = {1, 0};
    EXPECT_NE(i2_delDiskArray(dev(), 1, arrays, sizeof arrays), 0u);

    EXPECT_TRUE(sim().recorded(0x0400).empty());
    EXPECT_TRUE(sim().recorded(0x0403).empty());
    EXPECT_TRUE(sim().recorded(0x0108).empty());  // nothing granted, nothing to release
    EXPECT_EQ(sim().storage().arrays.size(), 1u);
    EXPECT_EQ(sim().storage().logicalDrives.size(), 1u);
    EXPECT_EQ(sim().lockState().key, other.li_u8Key);  // still the other session's

    // Once it is released the same request goes through.
    ASSERT_EQ(i2_unlock(dev(), 2, other.li_u8Key), 0u);
    EXPECT_EQ(i2_addLogDrv(dev(), 1, &add, kOneLogDrvAdd), 0u);
    EXPECT_EQ(sim().storage().logicalDrives.size(), 2u);
}

// 128 free drives (ids 8 to 135) and room for 16 logical drives in an array.
SimSubsystemModel manyFreeDrives() {
    SimSubsystemModel m;
    for (uint16_t id = 8; id < 136; ++id) m.storage.drives.push_back(simDrive(id));
    m.storage.derive();
    auto& c = m.controllers.at(0).object;
    c.setNumber("maxPhysicalDrives", 256);
    c.setNumber("maxDrivesPerArray", 128);
    c.setNumber("maxLogicalDrivesPerArray", 16);
    c.setNumber("maxLogicalDrives", 64);
    return m;
}

// An image of 184 + 76 x 128 + 16 x (208 + 48 x 127) = 110,776 bytes.
ArrayRequest<16> largeArray() { return arrayRequest<16>(8, 128); }

TEST_F(ArrayConfig, ALargeImageTravelsInChunksBetweenBeginAndEnd) {
    start(manyFreeDrives());
    auto r = largeArray();
    sim().clearRecord();
    ASSERT_EQ(i2_addDiskArray(dev(), 1, &r), 0u);
    const auto begin = sim().recorded(0x04FB);
    const auto chunks = sim().recorded(0x0400);
    ASSERT_EQ(begin.size(), 1u);
    EXPECT_EQ(le(begin[0].dataOut.data() + 32, 4), 110776u - 64);  // the image header
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].dataOut.size(), 64u + 65471);
    EXPECT_EQ(chunks[1].dataOut.size(), 64u + (110776 - 64 - 65471));
    EXPECT_EQ(le(chunks[1].dataOut.data() + 36, 4), 110776u - 64);  // sent so far
    EXPECT_EQ(chunks[1].cdb[12] << 8 | chunks[1].cdb[13], 65471);
    EXPECT_EQ(sim().recorded(0x04FD).size(), 1u);
    EXPECT_EQ(sim().recorded(0x0108).size(), 1u);
    auto& s = sim().storage();
    ASSERT_EQ(s.arrays.size(), 2u);
    EXPECT_EQ(std::count_if(s.logicalDrives.begin(), s.logicalDrives.end(),
                            [](const SimObject& l) { return l.number("array") == 1; }),
              16);
    ConfigView v = readArray(1);  // 120 KiB of configuration back in chunks
    EXPECT_EQ(le(v.entry + 34, 2), 16u);
    EXPECT_EQ(le(v.entry + 36, 2), 128u);
}

TEST_F(ArrayConfig, AFailedChunkEndsTheCreationButTheLockIsReleased) {
    start(manyFreeDrives());
    auto r = largeArray();
    sim().clearRecord();
    sim().scriptSense(SimSense::firmware(kFwInvalidParameter), 1, 0x0400);
    EXPECT_NE(i2_addDiskArray(dev(), 1, &r), 0u);
    EXPECT_EQ(sim().recorded(0x0400).size(), 1u);
    EXPECT_TRUE(sim().recorded(0x04FD).empty());  // the device never takes a partial image
    EXPECT_EQ(sim().recorded(0x0108).size(), 1u);
    EXPECT_FALSE(sim().lockState().held);
    EXPECT_EQ(sim().storage().arrays.size(), 1u);
}

// Each command of a framed creation failing in turn: its result comes back,
// the model keeps no array, and the lock is released exactly when granted.
TEST_F(ArrayConfig, EachFailingCommandOfACreationIsTheResultAndTheLockGoesBack) {
    struct Case {
        uint16_t failing;
        size_t chunks, unlocks;
    };
    for (const Case& c : {Case{0x0107, 0, 0}, Case{0x04FB, 0, 1}, Case{0x04FD, 2, 1}}) {
        SCOPED_TRACE(c.failing);
        start(manyFreeDrives());
        auto r = largeArray();
        sim().clearRecord();
        sim().scriptSense(SimSense::firmware(kFwInvalidParameter), 1, c.failing);
        EXPECT_NE(i2_addDiskArray(dev(), 1, &r), 0u);
        EXPECT_EQ(sim().recorded(0x0400).size(), c.chunks);
        EXPECT_EQ(sim().recorded(0x0108).size(), c.unlocks);
        EXPECT_FALSE(sim().lockState().held);
        EXPECT_EQ(sim().storage().arrays.size(), 1u);
    }
}

// A framed creation aborted part-way (the device never took a chunk or the
// end) leaves nothing under way: the next, single-chunk creation makes its array.
TEST_F(ArrayConfig, AnAbortedLargeCreationLeavesTheNextSmallOneToCreateItsArray) {
    for (uint16_t failing : {uint16_t{0x0400}, uint16_t{0x04FD}}) {
        SCOPED_TRACE(failing);
        start(manyFreeDrives());
        auto large = largeArray();
        sim().scriptSense(SimSense::firmware(kFwInvalidParameter), 1, failing);
        ASSERT_NE(i2_addDiskArray(dev(), 1, &large), 0u);
        ASSERT_EQ(sim().storage().arrays.size(), 1u);

        auto small = arrayRequest<1>(8, 2);
        ASSERT_EQ(i2_addDiskArray(dev(), 1, &small), 0u);
        auto& s = sim().storage();
        ASSERT_EQ(s.arrays.size(), 2u);
        EXPECT_EQ(s.find(s.drives, 8)->number("array"), s.arrays[1].id());
        EXPECT_EQ(std::count_if(s.logicalDrives.begin(), s.logicalDrives.end(),
                                [&](const SimObject& l) { return l.number("array") == s.arrays[1].id(); }),
                  1);
    }
}

TEST_F(ArrayConfig, LogicalDrivesAreAddedToAnArrayThatIsThereAndWithinTheControllersLimit) {
    SimSubsystemModel m = fourFreeDrives();
    m.controllers.at(0).object.setNumber("maxLogicalDrives", 2);
    start(std::move(m));
    LogDrvAdd add = logDrvAdd(1, 1);  // array 1 is not there
    const uint32_t one = kOneLogDrvAdd;
    EXPECT_EQ(i2_addLogDrv(dev(), 1, &add, one), I2_RC_DISK_ARRAY_NOT_FOUND);
    add.head.lda_u32ArrayId = 0;
    add.head.lda_u32Count = 2;  // one there, two more: above the two the controller keeps
    EXPECT_EQ(i2_addLogDrv(dev(), 1, &add, sizeof add), I2_RC_MAX_LOGICAL_DRIVES);
    EXPECT_TRUE(sim().recorded(0x0403).empty());
    add.head.lda_u32Count = 1;
    add.head.lda_u32CommandParam = 0x1234;
    sim().clearRecord();
    ASSERT_EQ(i2_addLogDrv(dev(), 1, &add, one), 0u);
    const auto chunk = sim().recorded(0x0403);
    ASSERT_EQ(chunk.size(), 1u);
    EXPECT_EQ(chunk[0].cdb[6] << 8 | chunk[0].cdb[7], 0x34);  // the low byte of the second field
    EXPECT_EQ(chunk[0].cdb[8] << 8 | chunk[0].cdb[9], 0);      // the array
    // The new logical drive follows the one there.
    ConfigView v = readArray(0);
    const uint8_t* ld = nullptr;
    ASSERT_EQ(decod_locateBufferNextLogDrvInDiskArray(v.entry, v.length, 0, &ld), 0u);
    const uint64_t firstLength = le(ld + 136 + 24 + 12, 8);
    ASSERT_EQ(decod_locateBufferNextLogDrvInDiskArray(v.entry, v.length, static_cast<uint32_t>(ld - v.entry), &ld), 0u);
    EXPECT_EQ(le(ld + 136 + 24 + 4, 8), firstLength);
}

TEST_F(ArrayConfig, DeletionListsAreCheckedBeforeAnythingIsDeleted) {
    start(SimSubsystemModel{});
    sim().clearRecord();
    uint32_t none[2] = {0, 0};
    EXPECT_EQ(i2_delDiskArray(dev(), 1, none, sizeof none), I2_RC_INVALID_PARAMETER);  // a count of 0
    uint32_t noLds[3] = {0, 0, 0};
    EXPECT_EQ(i2_delLogDrvInArray(dev(), 1, noLds, sizeof noLds), I2_RC_INVALID_PARAMETER);
    // Logical drive 0 is in array 0; 1 is in no array: nothing goes.
    uint32_t mixed[5] = {0, 0, 2, 0, 1};
    EXPECT_EQ(i2_delLogDrvInArray(dev(), 1, mixed, sizeof mixed), I2_RC_INVALID_LOGICAL_DRIVE_ID);
    uint32_t elsewhere[4] = {1, 0, 1, 0};
    EXPECT_EQ(i2_delLogDrvInArray(dev(), 1, elsewhere, sizeof elsewhere), I2_RC_DISK_ARRAY_NOT_FOUND);
    EXPECT_TRUE(sim().recorded(0x0404).empty());
    EXPECT_TRUE(sim().recorded(0x0401).empty());
    EXPECT_EQ(i2_delAllDiskArray(dev(), 1), I2_RC_NOT_SUPPORTED);

    uint32_t zero[4] = {0, 0, 1, 0};
    ASSERT_EQ(i2_delLogDrvInArray(dev(), 1, zero, sizeof zero), 0u);
    EXPECT_TRUE(sim().storage().logicalDrives.empty());
}

}  // namespace
