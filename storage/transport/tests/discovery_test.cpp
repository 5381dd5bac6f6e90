// Discovery into the device tables, discover paths and the controller caches.
#include <gtest/gtest.h>

#include <cstring>

#include "storage/transport/tests/communicator_fixture.h"
#include "tidecore/result_buffer.h"

namespace {

using namespace tidecore;
using namespace testing_support;
using namespace transport_tests;
using namespace std::chrono_literals;

constexpr uint32_t kSession = 7;

class Discovery : public CommunicatorTest {
protected:
    // The discovery record of DEVICE as icc_getDiscoverPath gives it (from byte 64).
    std::vector<uint8_t> record(DeviceId device) {
        std::vector<uint8_t> buffer(64 + 136 + kControllers * 464, 0);
        EXPECT_EQ(icc_getDiscoverPath(comm, device, buffer.data(), static_cast<uint32_t>(buffer.size())), 0u);
        return {buffer.begin() + 64, buffer.end()};
    }
    static uint8_t wwnLast(const std::vector<uint8_t>& r) { return r[57 + 7]; }
    static uint16_t currentPath(const std::vector<uint8_t>& r) { return uint16_t(r[128] | r[129] << 8); }
    uint32_t count() {
        uint32_t n = 99;
        EXPECT_EQ(icc_getNumOfSubsys(comm, &n), 0u);
        return n;
    }
};

TEST_F(Discovery, ARescanKeepsWhatStaysAndCompactsOutWhatLeft) {
    auto a = add(model("A", 1, 0, 2));
    auto b = add(model("B", 2, 0, 2));
    auto c = add(model("C", 3, 0, 2));
    start();
    ASSERT_EQ(icc_discover(comm, 0), 0u);
    ASSERT_EQ(count(), 3u);
    ASSERT_EQ(icc_changeSubsysPath(comm, subsystem(1), 1), 0u);
    ASSERT_EQ(lock(kLockAcquire, kSession, nullptr, 300, 0, subsystem(1)), 0u);
    ASSERT_EQ(lock(kLockAcquire, kSession, nullptr, 300, 0, subsystem(3)), 0u);

    b->detach();
    ASSERT_EQ(icc_discover(comm, 1), 0u);
    ASSERT_EQ(count(), 2u);
    auto first = record(subsystem(1));
    EXPECT_EQ(wwnLast(first), 1);
    EXPECT_EQ(currentPath(first), 1);  // its path kept
    auto second = record(subsystem(2));
    EXPECT_EQ(wwnLast(second), 3);
    EXPECT_EQ(currentPath(second), 0);
    EXPECT_EQ(first[0] | uint64_t(first[4]) << 32, 1ull << 32);
    EXPECT_EQ(second[0] | uint64_t(second[4]) << 32, 2ull << 32);
    EXPECT_EQ(command(0x0304, kSession, subsystem(3)), I2_RC_SUBSYSTEM_NOT_FOUND);

    // The channels moved with their entries: locks stand, commands reach the
    // right device on the right path.
    LockStatus status{};
    EXPECT_EQ(lock(kLockQuery, kSession, &status, 0, 0, subsystem(2)), 0u);
    EXPECT_EQ(status.locked, 1);
    a->clearRecord();
    c->clearRecord();
    EXPECT_EQ(command(0x0304, kSession, subsystem(1)), 0u);
    EXPECT_EQ(command(0x0304, kSession, subsystem(2)), 0u);
    ASSERT_EQ(a->recorded().size(), 1u);
    ASSERT_EQ(c->recorded().size(), 1u);
    EXPECT_EQ(a->recorded()[0].controller, 1);
    EXPECT_EQ(c->recorded()[0].controller, 0);

    // A newcomer takes a fresh entry with nothing of an earlier device.
    add(model("D", 4, 0, 1));
    ASSERT_EQ(icc_discover(comm, 0), 0u);
    ASSERT_EQ(count(), 3u);
    EXPECT_EQ(wwnLast(record(subsystem(3))), 4);
    EXPECT_EQ(lock(kLockQuery, kSession, &status, 0, 0, subsystem(3)), 0u);
    EXPECT_EQ(status.locked, 0);
}

TEST_F(Discovery, WhenEveryDeviceLeftTheTablesEmpty) {
    auto a = add(model("A", 1));
    start();
    ASSERT_EQ(icc_discover(comm, 0), 0u);
    ASSERT_EQ(count(), 1u);
    a->detach();
    EXPECT_EQ(icc_discover(comm, 0), I2_RC_NOT_FOUND);
    EXPECT_EQ(count(), 0u);
    EXPECT_EQ(command(0x0304, kSession), I2_RC_SUBSYSTEM_NOT_FOUND);
}

TEST_F(Discovery, BothTablesAndTheDiscoverPath) {
    add(model("A", 1, 0, 2));
    auto hbaModel = model("H", 9);
    hbaModel.kind = platform::devices::TargetKind::HostAdapter;
    add(hbaModel);
    start();
    ASSERT_EQ(icc_discover(comm, 0), 0u);
    uint32_t hbas = 0;
    ASSERT_EQ(icc_getNumOfHBA(comm, &hbas), 0u);
    EXPECT_EQ(hbas, 1u);
    EXPECT_EQ(count(), 1u);

    struct Row {
        DeviceId device;
        uint32_t paths;
        uint64_t externalId;
        uint8_t wwn;
    };
    for (const Row& row : {Row{subsystem(1), 2, 1ull << 32, 1}, Row{0, 1, 0, 9}}) {
        SCOPED_TRACE(row.device);
        const uint32_t needed = row.paths * 464 + 200;
        std::vector<uint8_t> buffer(needed, 0xEE);
        EXPECT_EQ(icc_getDiscoverPath(comm, row.device, buffer.data(), needed - 1), I2_RC_BUFFER_IS_TOO_SMALL);
        EXPECT_EQ(buffer[0], 0xEE);  // untouched
        ASSERT_EQ(icc_getDiscoverPath(comm, row.device, buffer.data(), needed), 0u);
        const auto* header = reinterpret_cast<const ResultBufferHeader*>(buffer.data());
        EXPECT_EQ(header->rbh_u32TotalSize, row.paths * 464 + 136);
        EXPECT_EQ(header->rbh_u32DataSize, row.paths * 464 + 136);
        EXPECT_EQ(buffer[0], 0);
        uint64_t id;
        std::memcpy(&id, &buffer[64], 8);
        EXPECT_EQ(id, row.externalId);
        EXPECT_EQ(buffer[64 + 126], row.paths);
        EXPECT_EQ(buffer[64 + 57 + 7], row.wwn);
    }
    std::vector<uint8_t> buffer(2000);
    EXPECT_EQ(icc_getDiscoverPath(comm, 1, buffer.data(), 2000), I2_RC_SUBSYSTEM_NOT_FOUND);  // a second adapter
}

TEST_F(Discovery, ChangingThePath) {
    add(model("A", 1, 0, 2));
    start();
    ASSERT_EQ(icc_discover(comm, 0), 0u);
    EXPECT_EQ(icc_changeSubsysPath(comm, subsystem(1), 0), 0u);
    EXPECT_EQ(icc_changeSubsysPath(comm, subsystem(1), 2), I2_RC_INVALID_PATH_INDEX);
    EXPECT_EQ(icc_changeSubsysPath(comm, subsystem(2), 0), I2_RC_SUBSYSTEM_NOT_FOUND);
    EXPECT_EQ(icc_changeSubsysPath(comm, subsystem(1), 1), 0u);
    EXPECT_EQ(currentPath(record(subsystem(1))), 1);
}

TEST_F(Discovery, CachesHoldWhatTheControllerReports) {
    auto m = model("A", 1, 0, 2);
    auto& ctrl = m.controllers[0];
    const std::pair<const char*, int64_t> fields[] = {
        {"type", 3}, {"mode", 1}, {"productId", 0x45DB}, {"hostPorts", 2}, {"pageItems", 5},
        {"hostInterface", 0x10001}, {"raidLevels", FEATURE_RAID_6 | FEATURE_RAID_5P}, {"stripeSizes", 0x18},
        {"migration", FEATURE_MIGRATION_RAID6}, {"flashProgress", FEATURE_FLASH_BOTH_CTRL}, {"noUniqueCommandId", 1},
        {"maxLogicalDrives", 48}, {"maxDiskArrays", 12}, {"maxSpares", 4}, {"firstSpareId", 128},
        {"lastSpareId", 131}, {"maxDrivesPerArray", 24}, {"maxLogicalDrivesPerArray", 6}, {"maxAxles", 8},
        {"maxRaid5AxleDrives", 12}, {"maxRaid6AxleDrives", 14}, {"maxArrayListWords", 3}, {"maxArraysPerSpare", 2},
        {"maxPhysicalDrives", 120},
    };
    for (auto [name, value] : fields) ctrl.set(name, value);
    FeatureBits expectedFeatures{};
    expectedFeatures.fb_u32HostInterface = 0x10001;
    expectedFeatures.fb_u32RaidLevels = FEATURE_RAID_6 | FEATURE_RAID_5P;
    expectedFeatures.fb_u16StripeSizes = 0x18;
    expectedFeatures.fb_u8Migration = FEATURE_MIGRATION_RAID6;
    expectedFeatures.fb_u8FlashProgress = FEATURE_FLASH_BOTH_CTRL;
    expectedFeatures.fb_u8NoUniqueCmdId = 1;
    FirmwareCapabilities expected{};
    expected.fc_u16MaxLogDrv = 48;
    expected.fc_u16MaxDiskArray = 12;
    expected.fc_u16MaxSpare = 4;
    expected.fc_u16FirstSpareId = 128;
    expected.fc_u16LastSpareId = 131;
    expected.fc_u16MaxPhyDrvPerArray = 24;
    expected.fc_u16MaxLogDrvPerArray = 6;
    expected.fc_u16MaxAxles = 8;
    expected.fc_u16MaxRaid5AxleDrives = 12;
    expected.fc_u16MaxRaid6AxleDrives = 14;
    expected.fc_u16MaxArrayListWords = 3;
    expected.fc_u16MaxArraysPerSpare = 2;
    expected.fc_u16MaxPhyDrv = 120;
    expected.fc_u8NumControllers = 2;  // the model's count
    expected.fc_u8NumHostPorts = 2;
    expected.fc_u8CtrlPageItems = 5;
    add(m);
    start();
    ASSERT_EQ(icc_discover(comm, 0), 0u);

    FeatureBits features;
    FirmwareCapabilities caps;
    uint64_t current = 0;
    ASSERT_EQ(icc_getFeatureBits(comm, subsystem(1), &features), 0u);
    ASSERT_EQ(icc_getFirmwareCapabilities(comm, subsystem(1), &caps), 0u);
    ASSERT_EQ(icc_getCurrentCtrlInfo(comm, subsystem(1), &current), 0u);
    EXPECT_EQ(std::memcmp(&features, &expectedFeatures, sizeof features), 0);
    EXPECT_EQ(std::memcmp(&caps, &expected, sizeof caps), 0);
    EXPECT_EQ(caps.fc_u16MaxLogDrv, 48);
    EXPECT_EQ(current, 0x45DBull << 16 | 3ull << 32 | 1ull << 40 | 2ull << 48);
    EXPECT_EQ(icc_getFeatureBits(comm, subsystem(2), &features), I2_RC_SUBSYSTEM_NOT_FOUND);
    EXPECT_EQ(icc_getFeatureBits(comm, subsystem(1), nullptr), I2_RC_NULL_ARGUMENT);
}

TEST_F(Discovery, TheControllerKindIsChecked) {
    struct Row {
        uint8_t type, mode;
        uint32_t rc;
    };
    const Row rows[] = {{0, 0, I2_RC_UNKNOWN_CONTROLLER_TYPE},
                        {6, 0, I2_RC_UNKNOWN_CONTROLLER_TYPE},
                        {1, 3, I2_RC_UNKNOWN_CONTROLLER_MODE},
                        {5, 2, I2_RC_NO_ERROR}};
    auto m = model("A", 1);
    add(m);
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "type " << int(row.type) << " mode " << int(row.mode));
        subs[0]->detach();
        m.controllers[0].set("type", row.type);
        m.controllers[0].set("mode", row.mode);
        subs[0] = SimulatedSubsystem::create(m);
        subs[0]->attach();
        EXPECT_EQ(icc_discover(comm, 0), row.rc);
        EXPECT_EQ(count(), 1u);  // the device is kept all the same
    }
}

TEST_F(Discovery, AFailingHostAdapterHidesNoSubsystem) {
    add(model("A", 1));
    auto hbaModel = model("H", 9);
    hbaModel.kind = platform::devices::TargetKind::HostAdapter;
    hbaModel.controllers[0].set("type", 0);  // its controller information is refused
    add(hbaModel);
    start();
    EXPECT_EQ(icc_discover(comm, 0), I2_RC_UNKNOWN_CONTROLLER_TYPE);
    uint32_t hbas = 0;
    ASSERT_EQ(icc_getNumOfHBA(comm, &hbas), 0u);
    EXPECT_EQ(hbas, 1u);
    EXPECT_EQ(count(), 1u);  // the subsystem table was scanned all the same
    EXPECT_EQ(wwnLast(record(subsystem(1))), 1);
}

TEST_F(Discovery, ScanningForAnExistingDevice) {
    start();
    EXPECT_EQ(icc_scanForExistingDevice(comm, 90), 0u);  // none: the time runs out
    EXPECT_EQ(clock.slept(), 90s);
    add(model("A", 1));
    EXPECT_EQ(icc_scanForExistingDevice(comm, 90), 0u);
    EXPECT_EQ(clock.slept(), 90s);  // found at once
}

}  // namespace
