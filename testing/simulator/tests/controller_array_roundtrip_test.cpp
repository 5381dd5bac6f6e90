// Controllers, logical drives and disk arrays of a simulated subsystem read
// through the storage client's queries (or the array configuration command)
// and rendered by the library's decoders.
#include <gtest/gtest.h>

#include "storage/decode/tests/array_config_golden.h"
#include "storage/decode/tests/controller_fixture.h"
#include "testing/simulated_storage.h"
#include "testing/simulator/tests/sim_fixture.h"
#include "tidecore/decode_controller.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/decode_logdrv.h"
#include "tidecore/i2_drives.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/result_codes.h"

namespace {

using namespace testing_support;

using decode_test::query;

// Copies four bytes into an aligned integer because a record field may start at any address, where
// a direct uint32_t load could fault or break aliasing rules. The result is in host byte order,
// and the caller must know that four bytes are there.
uint32_t u32At(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Array 0 of drives 0 to 2 holds logical drives 0 (RAID 5, online), 1
// (critical, rebuilding) and 3 (transport ready); array 2 is empty. The
// controller runs an activity and holds an orphan watermark; its arrays are
// degraded overall.
SimSubsystemModel subsystem() {
    SimSubsystemModel m;
    // at() throws when the default model has no controller, so a changed default fails here rather
    // than in a later text comparison.
    auto& ctrl = m.controllers.at(0);
    ctrl.set("state", 1);
    // Any count above zero should be enough for "BGA Running". The exact number is not compared in
    // this file, while raidStatus 4 below is what the first test expects to read as "Degraded".
    ctrl.set("activityCount3", 2);
    ctrl.set("orphanWatermark", 1);
    ctrl.set("raidStatus", 4);
    auto& s = m.storage;
    // The default model already holds logical drive 0, so this appends a second one. Each push
    // comes before its set() calls because back() must name the new drive.
    s.logicalDrives.push_back(simLogicalDrive(1));
    s.logicalDrives.back().set("array", 0);
    // Two bits are set, so one word exercises both status decoders: the short one has to choose
    // "Rebuilding", while the list form gives "Critical, Rebuilding".
    s.logicalDrives.back().set("status", 0x02000100);
    s.logicalDrives.back().set("policy", 0x13);
    s.logicalDrives.push_back(simLogicalDrive(3));
    s.logicalDrives.back().set("array", 0);
    s.logicalDrives.back().set("status", 0x01100000);
    // Three list words, where the fixed settings size has room for one, lengthen this record by 2
    // * 4 = 8 bytes.
    s.arrays.at(0).set("listCount", 3);
    // Identifier 1 is left out on purpose. A search that starts at 1 must then move on to array 2,
    // which a dense numbering would not show.
    s.arrays.push_back(simDiskArray(2));
    return m;
}

// gtest builds a new fixture for each test, so no test sees another's storage. Within a test the
// queries share one buffer: a record pointer taken from one reply no longer means the same thing
// after the next query.
class ControllerArrayRoundTrip : public ::testing::Test {
protected:
    SimulatedStorage storage{{subsystem()}};
    uint64_t dev = SimulatedStorage::device();
    std::vector<uint8_t> buffer = std::vector<uint8_t>(16384, 0);
};

TEST_F(ControllerArrayRoundTrip, ControllerStatusAndSettings) {
    // The third argument selects the page: 0 here, and 255 further down for all pages at once.
    auto q = query(0, 1, 0);
    ASSERT_EQ(i2_getControllerInfo(dev, 1, &q, buffer.data(), buffer.size()), I2_RC_NO_ERROR);
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountCtrlInfo(buffer.data(), buffer.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 1u);
    const uint8_t* record = nullptr;
    ASSERT_EQ(decod_locateBufferCtrlInfoPrecise(buffer.data(), buffer.size(), 0, 0, &record),
              I2_RC_NO_ERROR);
    char text[96] = {};
    // The Ex form joins the conditions it finds with commas, while the plain form below reports a
    // single one. Both read the same record, so the plain text shows which condition wins: the
    // watermark over the running activity.
    decod_getStringCtrlOpStatusEx(text, record);
    EXPECT_STREQ(text, "OK, BGA Running, Orphan Watermark");
    decod_getStringCtrlOpStatus(text, record);
    EXPECT_STREQ(text, "Orphan Watermark");
    decod_getStringCtrlOverallRaidStatus(text, record);
    EXPECT_STREQ(text, "Degraded");
    // The precise search wants an exact identifier. Controller 0 is the sole one, so 1 finds
    // nothing.
    EXPECT_EQ(decod_locateBufferCtrlInfoPrecise(buffer.data(), buffer.size(), 1, 0, &record),
              I2_RC_NOT_FOUND);

    auto all = query(0, 1, 255);
    ASSERT_EQ(i2_getControllerInfo(dev, 1, &all, buffer.data(), buffer.size()), I2_RC_NO_ERROR);
    ASSERT_EQ(decod_getBufferCountCtrlInfo(buffer.data(), buffer.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 1u) << "every page of one controller counts once";
    // The reply now holds three records with the same controller identifier, so the page number is
    // what tells them apart.
    for (uint16_t page : {0, 1, 2})
        EXPECT_EQ(decod_locateBufferCtrlInfo(buffer.data(), buffer.size(), 0, page, &record),
                  I2_RC_NO_ERROR)
            << page;

    auto settings = query(0, 1, 0);
    ASSERT_EQ(i2_getControllerSettings(dev, 1, &settings, buffer.data(), buffer.size()),
              I2_RC_NO_ERROR);
    ASSERT_EQ(decod_locateBufferCtrlSettings(buffer.data(), buffer.size(), 0, 0, &record),
              I2_RC_NO_ERROR);
    // The records start after a 64-byte header, and the first one must be found exactly there.
    EXPECT_EQ(record, buffer.data() + 64);
}

TEST_F(ControllerArrayRoundTrip, LogicalDrivesAndTheirSettings) {
    auto q = query(0, 32);
    ASSERT_EQ(i2_getLogDrvInfo(dev, 1, &q, buffer.data(), buffer.size()), I2_RC_NO_ERROR);
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountLogDrvInfo(buffer.data(), buffer.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 3u);
    // Holds copies of the texts, because the character buffer is written again by each decoder
    // call in the walk.
    struct Seen {
        uint16_t id;
        std::string status, statusList, serial;
    };
    std::vector<Seen> seen;
    const uint8_t* record = nullptr;
    // The search returns the first record whose identifier is not below the one asked for. The
    // walk asks for 0, 1, 2 and 4 and gets drives 0, 1 and 3, then an error that ends the loop.
    // Asking for s.id + 1 is what makes it advance.
    for (uint32_t next = 0; decod_locateBufferLogDrvInfo(buffer.data(), buffer.size(),
                                                         static_cast<uint16_t>(next),
                                                         &record) == I2_RC_NO_ERROR;) {
        // The identifier is two bytes, low byte first, so bytes 03 00 give 3.
        Seen s{static_cast<uint16_t>(record[0] | record[1] << 8), "", "", ""};
        char text[96] = {};
        const uint32_t status = u32At(record + 16);  // the device's status word
        decod_getStringLogDrvOpStatus(text, status);
        s.status = text;
        decod_getStringLogDrvOpStatusEx(text, status);
        s.statusList = text;
        decod_getStringLogDrvSerialNo(text, record + LOGDRV_INFO_SERIAL_OFFSET);
        s.serial = text;
        seen.push_back(s);
        next = s.id + 1u;
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].id, 0);
    EXPECT_EQ(seen[0].status, "OK");
    EXPECT_EQ(seen[1].id, 1);
    EXPECT_EQ(seen[1].status, "Rebuilding");
    EXPECT_EQ(seen[1].statusList, "Critical, Rebuilding");
    EXPECT_EQ(seen[2].id, 3);
    EXPECT_EQ(seen[2].status, "Transport Ready");
    EXPECT_EQ(seen[2].serial, "53494D4C44330000000000000000000000000000");  // "SIMLD3"
    EXPECT_EQ(decod_locateBufferLogDrvInfo(buffer.data(), buffer.size(), 4, &record),
              I2_RC_LOGICAL_DRIVE_NOT_FOUND);

    // This refills the shared buffer, so record has to be located again before it is read.
    ASSERT_EQ(i2_getLogDrvSettings(dev, 1, &q, buffer.data(), buffer.size()), I2_RC_NO_ERROR);
    ASSERT_EQ(decod_locateBufferLogDrvSettings(buffer.data(), buffer.size(), 1, &record),
              I2_RC_NO_ERROR);
    // Settings records have a fixed size here, and drive 1 is the second in the reply, so its
    // record lies one whole record past the header.
    EXPECT_EQ(record, buffer.data() + 64 + LOGDRV_SETTINGS_RECORD_SIZE);
    // This is the 0x13 set in the model. One word yields both the combined cache text and the
    // current write policy.
    const uint32_t policy = u32At(record + 4);  // the device's policy word
    EXPECT_STREQ(decod_getStringLogDrvCachePolicy(policy), "RAhead/WBack");
    EXPECT_STREQ(decod_getStringLogDrvCurrentWritePolicy(policy), "WriteBack");
    EXPECT_EQ(decod_locateBufferLogDrvSettings(buffer.data(), buffer.size(), 4, &record),
              I2_RC_NOT_FOUND);
}

TEST_F(ControllerArrayRoundTrip, DiskArrayInformationAndSettings) {
    auto q = query(0, 16);
    ASSERT_EQ(i2_getDiskArrayInfo(dev, 1, &q, buffer.data(), buffer.size()), I2_RC_NO_ERROR);
    uint16_t ids[4] = {};
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountArrayIDs(buffer.data(), buffer.size(), &count, ids, 4),
              I2_RC_NO_ERROR);
    // The decoder was told that ids has four places, and the two arrays of the model fit. The
    // comparison also fixes the order, ascending by identifier.
    EXPECT_EQ(std::vector<uint16_t>(ids, ids + count), (std::vector<uint16_t>{0, 2}));
    const uint8_t* record = nullptr;
    // Asks from 1, which does not exist, and must land on array 2, the second record of the reply.
    ASSERT_EQ(decod_locateBufferNextArrayInfo(buffer.data(), buffer.size(), 1, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(record, buffer.data() + 64 + DA_INFO_RECORD_SIZE);

    // Array 0's settings record carries two more list words, so array 2's
    // begins 8 bytes later than a fixed step would put it.
    ASSERT_EQ(i2_getDiskArraySettings(dev, 1, &q, buffer.data(), buffer.size()), I2_RC_NO_ERROR);
    ASSERT_EQ(decod_locateBufferDiskArraySettings(buffer.data(), buffer.size(), 1, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(record, buffer.data() + 64 + DA_SETTINGS_RECORD_SIZE + 8);
    EXPECT_EQ(decod_locateBufferDiskArraySettings(buffer.data(), buffer.size(), 3, &record),
              I2_RC_DISK_ARRAY_NOT_FOUND);
}

using sim_tests::Simulator;

// Adds the configuration command to the simulator fixture, so these tests decode the reply to a
// raw command block instead of going through the client's queries.
class ConfigurationRoundTrip : public Simulator {
protected:
    // The array configuration read (0x0402) from array FIRSTARRAY on.
    sim_tests::Sent read(uint16_t firstArray = 0) {
        auto b = sim_tests::block(0x0402);
        // Bytes 6 and 7 take the first array identifier and bytes 10 and 11 the reply length, both
        // big-endian. 65535 is the largest length two bytes can hold, and send() is given the same
        // limit.
        putBlockBe(b, 6, firstArray, 2);
        putBlockBe(b, 10, 65535, 2);
        return send(b, 65535);
    }
};

TEST_F(ConfigurationRoundTrip, AnEntryHoldsTheDeviceBytesOfItsLayout) {
    SimSubsystemModel m;
    // Built from an empty storage model and not from the default one, so index 0 below is the
    // object just pushed and the reply holds a single entry.
    SimStorageModel s;
    s.drives.push_back(simDrive(3));
    s.drives[0].set("array", 7);
    s.drives[0].set("sequence", 0);
    // Sizes are counted in sectors of 512 bytes: 0x1000000 is 16777216 sectors, and times 512 that
    // is 8 GiB.
    s.drives[0].set("sectors", 0x1000000);             // 8 GiB
    s.drives[0].set("configurableSectors", 0x800000);  // 4 GiB
    s.drives[0].set("state", 0x01200000);
    s.arrays.push_back(simDiskArray(7));
    s.arrays[0].set("listWords", 1);
    s.logicalDrives.push_back(simLogicalDrive(2));
    s.logicalDrives[0].set("array", 7);
    s.logicalDrives[0].set("sectors", 0x100000);  // 512 MiB
    m.storage = std::move(s);
    attach(m);

    const auto got = read();
    // One header and one entry, nothing more. The assertion stops the test before the loop below
    // would read past a shorter reply.
    ASSERT_EQ(got.data.size(), 64 + decode_golden::kGoldenLength);
    const uint8_t* entry = got.data.data() + 64;
    for (const auto& field : decode_golden::kGoldenEntry)
        EXPECT_EQ(std::vector<uint8_t>(entry + field.offset, entry + field.offset + field.bytes.size()),
                  field.bytes)
            << "at " << field.offset;

    uint32_t length = 0;
    const uint8_t* found = nullptr;
    // A previous offset of 0 asks for the first entry. No real entry can have that offset, since
    // the header comes first.
    ASSERT_EQ(decod_locateBufferNextDiskArrayCfg(got.data.data(), static_cast<uint32_t>(got.data.size()),
                                                 0, &found, &length),
              I2_RC_NO_ERROR);
    EXPECT_EQ(length, decode_golden::kGoldenLength);
    char text[96] = {};
    decod_getStringDiskArrayOpStatusEx(text, found, length, nullptr);
    EXPECT_STREQ(text, "OK");
}

TEST_F(ConfigurationRoundTrip, TwoArraysWalkedWithTheirSpaceAndStatus) {
    SimSubsystemModel m;
    auto& s = m.storage;  // array 0 of drives 0 to 2 with logical drive 0 (RAID 5)
    // 2097152 sectors are 1 GiB of data. RAID 5 over three drives spreads that over two data
    // shares, hence 512 MiB on each drive.
    s.logicalDrives[0].set("sectors", 2 * 1048576);  // 512 MiB on each drive
    s.logicalDrives.push_back(simLogicalDrive(1));
    s.logicalDrives[1].set("array", 0);
    s.logicalDrives[1].set("raidLevel", 80);
    s.logicalDrives[1].set("axleCount", 2);
    s.logicalDrives[1].set("sectors", 1048576);  // axles of 2 and 1 drives: 512 MiB each
    s.drives[4].set("array", 1);
    s.drives[4].set("sequence", 0);
    s.drives[4].set("state", 0x08000000);  // being rebuilt
    s.arrays.push_back(simDiskArray(1));
    s.logicalDrives.push_back(simLogicalDrive(5));
    // Index 2 is the position in the vector; the drive's identifier is 5. The lookups below use
    // the identifier.
    s.logicalDrives[2].set("array", 1);
    s.logicalDrives[2].set("raidLevel", 0);
    s.logicalDrives[2].set("sectors", 2048);
    attach(m);

    const auto got = read();
    const auto* data = got.data.data();
    const auto size = static_cast<uint32_t>(got.data.size());
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountDiskArrayCfg(data, size, &count), I2_RC_NO_ERROR);
    ASSERT_EQ(count, 2u);

    const uint8_t* entries[2] = {};
    uint32_t lengths[2] = {};
    uint32_t previous = 0;
    for (int i = 0; i < 2; ++i) {
        // Each call continues from the byte offset of the entry before it, counted from the start
        // of the reply and not from the end of the header.
        ASSERT_EQ(decod_locateBufferNextDiskArrayCfg(data, size, previous, &entries[i], &lengths[i]),
                  I2_RC_NO_ERROR);
        previous = static_cast<uint32_t>(entries[i] - data);
    }
    const uint8_t* none = nullptr;
    uint32_t noLength = 0;
    EXPECT_EQ(decod_locateBufferNextDiskArrayCfg(data, size, previous, &none, &noLength), I2_RC_NOT_FOUND);
    // The second entry has to end exactly where the reply ends, which shows that the two lengths
    // leave no stray bytes behind.
    EXPECT_EQ(previous + lengths[1], size);

    uint16_t ids[4] = {};
    ASSERT_EQ(decod_getDiskArrayPhyDrvIds(entries[0], lengths[0], ids, 4), 3u);
    EXPECT_EQ(std::vector<uint16_t>(ids, ids + 3), (std::vector<uint16_t>{0, 1, 2}));
    ASSERT_EQ(decod_getDiskArrayPhyDrvIds(entries[1], lengths[1], ids, 4), 1u);
    EXPECT_EQ(ids[0], 4);

    const uint8_t* ld = nullptr;
    ASSERT_EQ(decod_locateBufferLogDrvInDaPrecise(entries[0], lengths[0], 1, &ld), I2_RC_NO_ERROR);
    const uint8_t* axle = nullptr;
    // Axles are looked up by index from 0, so 1 is the second. Three drives over two axles split
    // into 2 and 1.
    ASSERT_EQ(decod_locateBufferAxleInLogDrv(ld, 1, &axle), I2_RC_NO_ERROR);
    EXPECT_EQ(axle[2], 1) << "the second axle holds one member";
    // Logical drive 5 belongs to array 1, so the search must stay inside the entry it was given
    // and fail for array 0.
    EXPECT_EQ(decod_locateBufferLogDrvInDaPrecise(entries[0], lengths[0], 5, &ld), I2_RC_NOT_FOUND);
    ASSERT_EQ(decod_locateBufferLogDrvInDaPrecise(entries[1], lengths[1], 5, &ld), I2_RC_NO_ERROR);

    // Both logical drives of array 0 take the first GiB of every drive.
    FeatureBits features{};
    FirmwareCapabilities caps{};
    caps.fc_u16MaxLogDrvPerArray = 8;
    DiskArrayFragmentList list{};
    ASSERT_EQ(decod_getDiskArrayFreeFragments(&features, &caps, entries[0], lengths[0], &list),
              I2_RC_NO_ERROR);
    // The two extents lie back to back, so the free space is one piece: it starts at 512 MiB + 512
    // MiB = 1 GiB and runs to the end of the configurable size. The length is computed from that
    // size, so the default drive capacity may change.
    ASSERT_EQ(list.dfl_u32Count, 1u);
    uint64_t partition = 0;
    ASSERT_EQ(decod_getPartitionConfigurableSize(entries[0], lengths[0], &partition), I2_RC_NO_ERROR);
    EXPECT_EQ(list.dfl_aFragments[0].daf_u64Start, uint64_t{1} << 30);
    EXPECT_EQ(list.dfl_aFragments[0].daf_u64Length, partition - (uint64_t{1} << 30));

    char text[96] = {};
    decod_getStringDiskArrayOpStatus(text, entries[0], lengths[0], nullptr);
    EXPECT_STREQ(text, "OK");
    // Array 1 takes its status from drive 4, its single member, which was marked as being rebuilt
    // above. Array 0 stays "OK", so one array's drive state must not leak into the other's.
    decod_getStringDiskArrayOpStatus(text, entries[1], lengths[1], nullptr);
    EXPECT_STREQ(text, "Rebuilding");
}

}  // namespace
