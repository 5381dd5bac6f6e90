/*
 * Exercises a registry of its own in each test, with no device behind it: publishing and
 * withdrawing targets, routing commands to a backend, passing on power events, keeping driver
 * versions, and laying out inquiry data. Listeners append to local vectors, which are then
 * compared with the expected sequence, so order and repeats count too.
 */
#include "platform/devices/device_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace platform::devices;

// Reports the size of the request's buffer as transferred and counts its calls, which shows
// whether a command got past the registry.
struct EchoBackend : DeviceBackend {
    int calls = 0;
    PassThroughResult passThrough(uint64_t, uint64_t, const PassThroughRequest& r) override {
        ++calls;
        return {TaskStatus::Good, r.data.size(), 0, 0};
    }
};

// The paths carry no ids of their own; publish() hands them out, so tests use the description it
// returns.
TargetInfo twoPathTarget() {
    TargetInfo t;
    t.inquiry.vendor = "Corvane";
    t.paths.resize(2);
    return t;
}

TEST(DeviceRegistry, PublishAssignsIdsAndNotifiesArrivalAndRemoval) {
    DeviceRegistry registry;
    std::vector<std::pair<DeviceEvent, uint64_t>> seen;
    // The listener writes to seen by reference, so seen is declared first and outlives the
    // subscription.
    auto sub = registry.subscribeDevices([&](DeviceEvent e, const TargetInfo& t) { seen.emplace_back(e, t.targetId); });

    auto a = registry.publish(twoPathTarget(), std::make_shared<EchoBackend>());
    auto b = registry.publish(twoPathTarget(), std::make_shared<EchoBackend>());
    // Both targets were published from equal descriptions, so only the registry can have told them
    // apart.
    EXPECT_NE(a.targetId, b.targetId);
    EXPECT_NE(a.paths[0].pathId, a.paths[1].pathId);
    // Path ids differ across targets too, not just within one.
    EXPECT_NE(a.paths[1].pathId, b.paths[0].pathId);
    ASSERT_EQ(registry.targets().size(), 2u);

    registry.withdraw(a.targetId);
    registry.withdraw(a.targetId);  // unknown now: ignored
    EXPECT_FALSE(registry.target(a.targetId));
    // One Removed for two withdrawals: the repeated one must not reach listeners.
    std::vector<std::pair<DeviceEvent, uint64_t>> want = {
        {DeviceEvent::Arrived, a.targetId}, {DeviceEvent::Arrived, b.targetId}, {DeviceEvent::Removed, a.targetId}};
    EXPECT_EQ(seen, want);

    sub.reset();
    registry.withdraw(b.targetId);
    EXPECT_EQ(seen.size(), 3u);  // a cancelled subscription hears nothing
}

TEST(DeviceRegistry, PassThroughReachesOnlyKnownTargetsAndPaths) {
    DeviceRegistry registry;
    auto backend = std::make_shared<EchoBackend>();
    auto t = registry.publish(twoPathTarget(), backend);
    uint8_t cdb[6] = {0x12};
    PassThroughRequest request{cdb, DataDirection::None, {}, {}, 10};

    EXPECT_EQ(registry.passThrough(t.targetId, t.paths[1].pathId, request).status, TaskStatus::Good);
    // A known target with an unknown path is refused just like an unknown target.
    EXPECT_EQ(registry.passThrough(t.targetId, 9999, request).status, TaskStatus::DeviceGone);
    EXPECT_EQ(registry.passThrough(9999, t.paths[0].pathId, request).status, TaskStatus::DeviceGone);
    registry.withdraw(t.targetId);
    EXPECT_EQ(registry.passThrough(t.targetId, t.paths[0].pathId, request).status, TaskStatus::DeviceGone);
    // Of the four commands only the first reached the backend; the registry answered the other
    // three itself, the last one although the test still holds the backend.
    EXPECT_EQ(backend->calls, 1);
}

TEST(DeviceRegistry, PowerEventsAndDriverVersions) {
    DeviceRegistry registry;
    std::vector<PowerEvent> seen;
    auto sub = registry.subscribePower([&](PowerEvent e) { seen.push_back(e); });
    registry.announcePower(PowerEvent::WillSleep);
    registry.announcePower(PowerEvent::HasPoweredOn);
    EXPECT_EQ(seen, (std::vector<PowerEvent>{PowerEvent::WillSleep, PowerEvent::HasPoweredOn}));

    EXPECT_FALSE(registry.driverVersion("com.example.driver"));
    registry.setDriverVersion("com.example.driver", "2.3.1");
    EXPECT_EQ(registry.driverVersion("com.example.driver"), "2.3.1");
    registry.setDriverVersion("com.example.driver", "");
    EXPECT_FALSE(registry.driverVersion("com.example.driver"));
}

TEST(DeviceRegistry, InquiryBytesArePaddedStandardData) {
    InquiryData inq{0x0C, "Corvane", "Veltrix R8", "1.0"};
    auto b = inq.bytes();
    EXPECT_EQ(b[0], 0x0C);
    // Each field is filled up with spaces to its fixed width: vendor 8 bytes from offset 8 (7
    // letters and 1 space), product 16 from offset 16 (10 characters and 6 spaces), revision 4
    // from offset 32.
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "Corvane ");
    EXPECT_EQ(std::string(b.begin() + 16, b.begin() + 32), "Veltrix R8      ");
    EXPECT_EQ(std::string(b.begin() + 32, b.begin() + 36), "1.0 ");
}

}  // namespace
