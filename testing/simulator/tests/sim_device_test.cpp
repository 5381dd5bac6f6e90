// The simulated device changes as a device does: event logs, background
// activities on the device clock, the array configuration under the lock,
// settings writes, and lasting faults of paths and controllers.
#include <gtest/gtest.h>

#include "testing/simulator/sim_layouts.h"
#include "testing/simulator/tests/sim_fixture.h"

namespace {

using namespace sim_tests;

std::array<uint8_t, 32> eventRead(uint16_t start, uint16_t count, uint8_t location) {
    auto b = block(0x0704);
    putBlockBe(b, 6, start, 2);
    putBlockBe(b, 8, count, 2);
    b[14] = location;
    return b;
}

std::vector<uint64_t> sequences(const Sent& s) {
    std::vector<uint64_t> out;
    for (size_t at = 64; at + 64 <= 64 + le(s.data, 36, 4); at += 64) out.push_back(le(s.data, at + 50, 2));
    return out;
}

TEST_F(Simulator, EventLogsNumberWithWrappingSequencesAndTakePostedEvents) {
    SimSubsystemModel m;
    m.storage.eventLogs[kSimEventsRuntime].nextSequence = 65534;
    m.storage.eventLogs[kSimEventsRuntime].capacity = 4;
    attach(m);
    for (int i = 0; i < 3; ++i) sim->postEvent({{"class", 13}, {"code", 20}, {"device", i}});
    EXPECT_EQ(sim->postEvent({{"class", 4}, {"time", 7}}).number("time"), 7u);  // a given time stays

    auto stats = block(0x070C);
    stats[14] = kSimEventsRuntime;
    auto got = send(stats, 128);
    ASSERT_EQ(got.result.status, TaskStatus::Good);
    EXPECT_EQ(le(got.data, 64, 4), 65534u);  // first
    EXPECT_EQ(le(got.data, 68, 4), 1u);      // last, past the wrap
    EXPECT_EQ(le(got.data, 72, 4), 4u);

    EXPECT_EQ(sequences(send(eventRead(65535, 2, kSimEventsRuntime), 4096)), (std::vector<uint64_t>{65535, 0}));
    EXPECT_EQ(sequences(send(eventRead(65534, 10, kSimEventsRuntime), 64 + 3 * 64)),
              (std::vector<uint64_t>{65534, 65535, 0}));  // as many as fit
    EXPECT_TRUE(sequences(send(eventRead(9, 10, kSimEventsRuntime), 4096)).empty());  // not held

    // A host's software event: numbered and stamped by the device.
    std::vector<uint8_t> event(128, 0);
    putLe(event, 64 + 14, 31, 2);  // class
    sim->advanceDeviceTime(60);
    ASSERT_EQ(sendData(block(0x070E), event).result.status, TaskStatus::Good);
    auto last = send(eventRead(2, 1, kSimEventsRuntime), 4096);
    ASSERT_EQ(sequences(last), (std::vector<uint64_t>{2}));
    EXPECT_EQ(le(last.data, 64 + 14, 2), 31u);
    EXPECT_EQ(static_cast<int64_t>(le(last.data, 64, 4)), sim->deviceTime());
    // The oldest went when the log was full; the NVRAM log is apart.
    EXPECT_EQ(le(send(stats, 128).data, 64, 4), 65535u);
    stats[14] = kSimEventsNvram;
    EXPECT_EQ(le(send(stats, 128).data, 72, 4), 0u);
    stats[14] = 3;
    EXPECT_EQ(send(stats, 128).result.status, TaskStatus::CheckCondition);
}

TEST_F(Simulator, BackgroundActivitiesAdvanceOnTheDeviceClock) {
    SimSubsystemModel m;
    m.storage.activity(SimActivity::Synchronization).setNumber("percentPerHour", 60);
    attach(m);
    auto control = [&](uint8_t step) {
        auto b = block(static_cast<uint16_t>(0x0900 | step));
        putBlockBe(b, 6, 0, 2);
        return send(b, step == 5 ? 128 : 0, step == 5 ? DataDirection::FromDevice : DataDirection::None);
    };
    EXPECT_EQ(control(5).result.status, TaskStatus::CheckCondition);  // not running
    EXPECT_EQ(control(5).sense[13], 0x51);
    ASSERT_EQ(control(1).result.status, TaskStatus::Good);
    sim->advanceDeviceTime(30 * 60);
    auto progress = control(5);
    EXPECT_EQ(progress.data.at(64 + 2), 30);
    EXPECT_EQ(progress.data.at(64 + 3), kSimActivityRunning);
    ASSERT_EQ(control(3).result.status, TaskStatus::Good);  // paused: the clock moves, it does not
    sim->advanceDeviceTime(3600);
    EXPECT_EQ(control(5).data.at(64 + 2), 30);
    EXPECT_EQ(control(5).data.at(64 + 3), kSimActivityPaused);
    ASSERT_EQ(control(4).result.status, TaskStatus::Good);
    sim->advanceDeviceTime(69 * 60);
    EXPECT_EQ(control(5).data.at(64 + 2), 99);
    sim->advanceDeviceTime(60);
    EXPECT_EQ(control(5).sense[13], 0x51);  // done: it ran to its end
}

// The configuration entry of array 0 of the standard model.
struct ArrayEntry {
    uint64_t id, lds, drives;
    std::vector<uint64_t> driveIds;
    uint64_t ldId, axles, members, memberStart, memberLength;
    size_t size;
};

ArrayEntry readEntry(const std::vector<uint8_t>& d, size_t at) {
    ArrayEntry e{};
    e.id = le(d, at + 32, 2);
    e.lds = le(d, at + 34, 2);
    e.drives = le(d, at + 36, 2);
    size_t p = at + 116 + 4 * std::max<uint64_t>(le(d, at + 48, 4), 1);
    for (uint64_t i = 0; i < e.drives; ++i, p += 76) e.driveIds.push_back(le(d, p, 2));
    if (e.lds) {
        e.ldId = le(d, p + 4, 2);
        e.axles = le(d, p + 68, 2);
        e.members = le(d, p + 72, 2);
        e.memberStart = le(d, p + 136 + 24 + 4, 8);
        e.memberLength = le(d, p + 136 + 24 + 12, 8);
        p += e.axles < 2 ? 208 + 48 * (e.members - e.axles) : 136 + 72 * e.axles + 48 * (e.members - e.axles);
    }
    e.size = p - at;
    return e;
}

// The image of a new array of drive 4 with one RAID 0 logical drive, its
// 64-byte header first.
std::vector<uint8_t> driveFourImage() {
    std::vector<uint8_t> image(64 + 116 + 4 + 76 + 208, 0);
    putLe(image, 32, image.size() - 64, 4);
    putLe(image, 36, image.size() - 64, 4);
    std::memcpy(&image[64], "Fresh", 5);
    putLe(image, 64 + 32, 0xFFFF, 2);  // the controller chooses the id
    putLe(image, 64 + 34, 1, 2);
    putLe(image, 64 + 36, 1, 4);
    putLe(image, 64 + 120, 4, 2);        // drive 4
    const size_t ld = 64 + 120 + 76;
    putLe(image, ld + 4, 0xFFFF, 2);
    image[ld + 12] = 0;                  // RAID 0
    putLe(image, ld + 68, 1, 2);
    putLe(image, ld + 72, 1, 2);
    putLe(image, ld + 136 + 24 + 12, 1000000, 8);
    return image;
}

TEST_F(Simulator, TheArrayConfigurationIsReadCreatedAndDeletedUnderTheLock) {
    auto read = [&](uint16_t start, size_t room = 65535) {
        auto b = block(0x0402);
        putBlockBe(b, 6, start, 2);
        b[14] = 1;
        putBlockBe(b, 10, room, 2);
        return send(b, room);
    };
    auto config = read(0);
    ASSERT_EQ(config.result.status, TaskStatus::Good);
    const ArrayEntry e = readEntry(config.data, 64);
    EXPECT_EQ(e.id, 0u);
    EXPECT_EQ(e.driveIds, (std::vector<uint64_t>{0, 1, 2}));
    EXPECT_EQ(e.ldId, 0u);
    EXPECT_EQ(e.axles, 1u);
    EXPECT_EQ(e.members, 3u);
    EXPECT_EQ(e.memberStart, 0u);
    EXPECT_EQ(e.memberLength, 1953525168u);  // RAID 5 of three: half the logical drive on each
    EXPECT_EQ(e.size, 116u + 4 + 3 * 76 + 208 + 2 * 48);
    EXPECT_EQ(le(config.data, 32, 4), e.size);
    EXPECT_EQ(le(config.data, 36, 4), e.size);
    // A later chunk: the data from the offset on, the whole size in the header.
    auto b = block(0x0402);
    putBlockBe(b, 10, 64 + 100, 2);
    putBlockBe(b, 12, 200, 2);
    auto chunk = send(b, 64 + 100);
    EXPECT_EQ(le(chunk.data, 32, 4), e.size);
    EXPECT_EQ(le(chunk.data, 36, 4), 100u);
    EXPECT_EQ(std::vector<uint8_t>(chunk.data.begin() + 64, chunk.data.end()),
              std::vector<uint8_t>(config.data.begin() + 64 + 200, config.data.begin() + 64 + 300));

    // A new array of drive 4 with one logical drive, written in one chunk.
    const std::vector<uint8_t> image = driveFourImage();
    EXPECT_EQ(sendData(block(0x0400), image).sense[13], kFwInvalidLock);  // not without the lock
    auto acquire = block(0x0107);
    putBe32(acquire, 6, 60);
    const uint8_t key = send(acquire).data.at(64);
    auto create = block(0x0400);
    create[4] = key;
    ASSERT_EQ(sendData(create, image).result.status, TaskStatus::Good);
    auto& s = sim->storage();
    ASSERT_EQ(s.arrays.size(), 2u);
    EXPECT_EQ(s.arrays[1].id(), 1u);
    EXPECT_EQ(s.arrays[1].text("name"), "Fresh");
    EXPECT_EQ(s.find(s.drives, 4)->number("array"), 1u);
    EXPECT_EQ(s.find(s.drives, 4)->number("status") & 0xFF, 1u);  // an array member now
    EXPECT_EQ(s.find(s.logicalDrives, 1)->number("sectors"), 1000000u);
    EXPECT_EQ(readEntry(read(1).data, 64).driveIds, (std::vector<uint64_t>{4}));
    EXPECT_EQ(sendData(create, image).sense[13], kFwInvalidParameter);  // drive 4 is taken now

    // Deletion: the logical drive must be in the array named; the array frees its drives.
    auto delLd = block(0x0404);
    delLd[4] = key;
    putBlockBe(delLd, 6, 1, 2);
    putBlockBe(delLd, 8, 0, 2);
    EXPECT_EQ(send(delLd, 0, DataDirection::None).sense[13], kFwInvalidParameter);
    putBlockBe(delLd, 8, 1, 2);
    EXPECT_EQ(send(delLd, 0, DataDirection::None).result.status, TaskStatus::Good);
    auto delArray = block(0x0401);
    delArray[4] = key;
    putBlockBe(delArray, 6, 0, 2);
    EXPECT_EQ(send(delArray, 0, DataDirection::None).result.status, TaskStatus::Good);
    EXPECT_TRUE(s.logicalDrives.empty());
    EXPECT_EQ(s.find(s.drives, 0)->number("array"), kSimNoArray);
    EXPECT_EQ(s.find(s.drives, 0)->number("status") & 0xFF, 0u);
}

TEST_F(Simulator, SettingsWritesChangeWhatLaterReadsGive) {
    // Controller settings page 0 of controller 0.
    std::vector<uint8_t> data(64 + 384, 0);
    putLe(data, 66, 380, 2);
    data[64 + 100] = 0x5A;
    auto write = block(0x0303);
    write[4] = send([] {
        auto a = block(0x0107);
        putBlockBe(a, 6, 60, 4);
        return a;
    }()).data.at(64);
    ASSERT_EQ(sendData(write, data).result.status, TaskStatus::Good);
    auto read = block(0x0302);
    read[14] = 1;
    auto got = send(read, 64 + 384);
    ASSERT_EQ(got.result.status, TaskStatus::Good);
    EXPECT_EQ(got.data.at(64 + 100), 0x5A);

    // The device time.
    std::vector<uint8_t> time(80, 0);
    putLe(time, 64, 2000000000, 8);
    write = block(0x0308);
    write[4] = data[0];
    sim->setConfigLockSupported(false);
    ASSERT_EQ(sendData(write, time).result.status, TaskStatus::Good);
    EXPECT_EQ(sim->deviceTime(), 2000000000);
}

TEST_F(Simulator, LastingFaultsOfOnePathOrOfEveryPathOfAController) {
    SimSubsystemModel m;
    m.controllers = {SimControllerModel(0), SimControllerModel(1)};
    m.pathsPerController = 2;  // paths 0, 1: controller 0; 2, 3: controller 1
    attach(m);
    auto info = block(0x0304);
    auto outcomes = [&] {
        std::vector<TaskStatus> out;
        for (size_t p = 0; p < 4; ++p) out.push_back(send(info, 576, DataDirection::FromDevice, p).result.status);
        return out;
    };
    sim->setPathFault(1, SimPathFault::NoAnswer);
    sim->setControllerFault(1, SimPathFault::Busy);
    EXPECT_EQ(outcomes(), (std::vector<TaskStatus>{TaskStatus::Good, TaskStatus::TimedOut, TaskStatus::Busy,
                                                   TaskStatus::Busy}));
    EXPECT_EQ(sim->recorded().size(), 4u);  // the device saw them all
    EXPECT_EQ(sim->recorded()[1].outcome, TaskStatus::TimedOut);
    sim->setPathFault(2, SimPathFault::NoAnswer);  // a path's own fault comes first
    sim->setPathFault(1, SimPathFault::None);
    EXPECT_EQ(outcomes(), (std::vector<TaskStatus>{TaskStatus::Good, TaskStatus::Good, TaskStatus::TimedOut,
                                                   TaskStatus::Busy}));
    sim->setControllerFault(1, SimPathFault::None);
    sim->setPathFault(2, SimPathFault::None);
    EXPECT_EQ(outcomes(), std::vector<TaskStatus>(4, TaskStatus::Good));
}

// An image begun under one lock and left unfinished goes with that lock:
// the next lock's single-chunk image creates its array, and neither the end
// nor a chunk of the old image is taken under it.
TEST_F(Simulator, ATransferGoesWithTheLockItWasOpenedUnder) {
    auto acquire = [&] {
        auto b = block(0x0107);
        putBe32(b, 6, 60);
        return send(b).data.at(64);
    };
    auto keyed = [](uint16_t opcode, uint8_t key) {
        auto b = block(opcode);
        b[4] = key;
        return b;
    };
    enum class End { Released, Forced, Expired };
    for (End end : {End::Released, End::Forced, End::Expired}) {
        SCOPED_TRACE(static_cast<int>(end));
        attach({});
        const uint8_t first = acquire();
        std::vector<uint8_t> header(64, 0);
        putLe(header, 32, 200000, 4);
        ASSERT_EQ(sendData(keyed(0x04FB, first), header).result.status, TaskStatus::Good);
        std::vector<uint8_t> piece(64 + 1000, 0);
        ASSERT_EQ(sendData(keyed(0x0400, first), piece).result.status, TaskStatus::Good);
        if (end == End::Released) send(keyed(0x0108, first), 0, DataDirection::None);
        if (end == End::Forced) send(block(0x010A), 0, DataDirection::None);
        if (end == End::Expired) sim->advanceDeviceTime(61);

        const uint8_t second = acquire();
        ASSERT_NE(second, 0);
        ASSERT_EQ(sendData(keyed(0x0400, second), driveFourImage()).result.status, TaskStatus::Good);
        EXPECT_EQ(sendData(keyed(0x04FD, second), header).sense[13], kFwInvalidParameter);  // nothing under way
        auto& s = sim->storage();
        ASSERT_EQ(s.arrays.size(), 2u);
        EXPECT_EQ(s.find(s.drives, 4)->number("array"), 1u);
        EXPECT_FALSE(s.transfer.active);
    }
}

}  // namespace
