// The schedule calls: each subsystem's schedules under its own WWN, kept
// across a restart of the client.
#include <optional>

#include "storage/services/tests/bga_fixture.h"
#include "testing/simulated_storage.h"
#include "tidecore/device_id.h"
#include "tidecore/i2_background.h"
#include "tidecore/result_codes.h"
#include "tidecore/storage_client.h"

namespace {

using namespace bga_test;
using testing_support::SimSubsystemModel;
using testing_support::SimulatedStorage;

SimSubsystemModel numbered(uint8_t last, unsigned controllers = 1, unsigned pathsPerController = 1) {
    SimSubsystemModel m;
    m.wwn[7] = last;
    m.serial = "SIM000000" + std::to_string(last);
    m.controllers.clear();
    for (uint16_t c = 0; c < controllers; ++c) m.controllers.emplace_back(c);
    m.pathsPerController = pathsPerController;
    return m;
}

class ScheduleCalls : public ScheduleFolder {
protected:
    void start(std::vector<SimSubsystemModel> models = {numbered(1), numbered(2)}, uint32_t controllers = 4) {
        storage.reset();
        storage.emplace(std::move(models), nullptr, controllers);
    }
    std::optional<SimulatedStorage> storage;
};

uint32_t callAdd(uint64_t device, std::vector<uint8_t> list) {
    return i2_addBGASchedule(device, 1, asList(list), static_cast<uint32_t>(list.size()));
}

Got callGet(uint64_t device, uint8_t type = BGA_SCHEDULE_ALL) {
    std::vector<uint8_t> list(1024, 0);
    uint32_t length = 1024;
    const uint32_t rc = i2_getBGASchedule(device, 1, type, asList(list), &length);
    list.resize(std::min<uint32_t>(length, 1024));
    return {rc, list};
}

TEST_F(ScheduleCalls, EachSubsystemKeepsItsOwnSchedulesAcrossARestart) {
    start();
    const uint64_t first = SimulatedStorage::device(1), second = SimulatedStorage::device(2);
    // The caller's WWN text is replaced by the subsystem's.
    ASSERT_EQ(callAdd(first, listOf("not the key", rc({1, 2}))), 0u);
    ASSERT_EQ(callAdd(second, listOf("", single(BGA_SCHEDULE_BRC))), 0u);
    ASSERT_EQ(callAdd(second, listOf("", single(BGA_SCHEDULE_PSOFF))), 0u);
    auto changed = listOf("", single(BGA_SCHEDULE_BRC, 2, 777));
    ASSERT_EQ(i2_modifyBGASchedule(second, 1, asList(changed), static_cast<uint32_t>(changed.size())), 0u);

    start();
    Got one = callGet(first), two = callGet(second);
    ASSERT_EQ(one.rc, 0u);
    ASSERT_EQ(two.rc, 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(one.list.data()), "2000-0001-5500-0001");
    EXPECT_STREQ(reinterpret_cast<const char*>(two.list.data()), "2000-0001-5500-0002");
    EXPECT_EQ(recordsOf(one.list), (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(recordsOf(two.list), (std::vector<std::pair<int, int>>{{2, 0}, {5, 0}}));
    EXPECT_EQ(two.list[56 + 10] | two.list[56 + 11] << 8, 777);
    // The file is the store's: the store sees the same under the WWN text.
    EXPECT_EQ(recordsOf(getSchedules("2000-0001-5500-0002").list), recordsOf(two.list));

    auto gone = listOf("", single(BGA_SCHEDULE_PSOFF));
    ASSERT_EQ(i2_deleteBGASchedule(second, 1, asList(gone), static_cast<uint32_t>(gone.size())), 0u);
    EXPECT_EQ(recordsOf(callGet(second).list), (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_TRUE(storage->subsystem(2).recorded(0x0311).empty());  // no power-on schedule went
}

TEST_F(ScheduleCalls, DeletingThePowerOnScheduleTurnsTheDevicesOffFirst) {
    start();
    const uint64_t device = SimulatedStorage::device(1);
    ASSERT_EQ(callAdd(device, listOf("", single(BGA_SCHEDULE_PSON))), 0u);
    auto list = listOf("", single(BGA_SCHEDULE_PSON), {0, 0, 0, 0, 1});
    ASSERT_EQ(i2_deleteBGASchedule(device, 1, asList(list), static_cast<uint32_t>(list.size())), 0u);
    auto sent = storage->subsystem(1).recorded(0x0311);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dataOut, std::vector<uint8_t>(80, 0));
    EXPECT_EQ(callGet(device).list[36], 0);
}

TEST_F(ScheduleCalls, AnUnknownDeviceOrNoClientLeavesTheListAlone) {
    start();
    std::vector<uint8_t> list(256, 0x5A);
    uint32_t length = 256;
    EXPECT_EQ(i2_getBGASchedule(makeDeviceId(9, 0), 1, 255, asList(list), &length), I2_RC_SUBSYSTEM_NOT_FOUND);
    EXPECT_EQ(std::count(list.begin(), list.end(), 0x5A), 256);
    EXPECT_EQ(i2_addBGASchedule(SimulatedStorage::device(1), 1, nullptr, 92), I2_RC_INVALID_PARAMETER);
    storage->finalize();
    EXPECT_EQ(i2_modifyBGASchedule(SimulatedStorage::device(1), 1, asList(list), 256), I2_RC_NOT_INITIALIZED);
    EXPECT_EQ(std::count(list.begin(), list.end(), 0x5A), 256);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(ScheduleCalls, ASubsystemWithManyPathsIsFound) {
    // Six paths: their discovery record needs 6 x 464 + 200 bytes.
    start({numbered(7, 2, 3)}, 8);
    std::vector<uint8_t> path(8 * 464 + 200);
    ASSERT_EQ(i2_getDiscoverPath(SimulatedStorage::device(1), path.data(), static_cast<uint32_t>(path.size())), 0u);
    ASSERT_EQ(path[190] | path[191] << 8, 6);
    Got got = callGet(SimulatedStorage::device(1));
    ASSERT_EQ(got.rc, 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(got.list.data()), "2000-0001-5500-0007");
}

}  // namespace
