// The event poller against the simulated subsystems' event logs: each event
// once across passes, masked events, the ring past 0xFFFF, devices without
// new events, the abnormal-shutdown restart, the test mode and the stop flag.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/time/clock.h"
#include "storage/transport/transport_clock.h"
#include "testing/file_text.h"
#include "testing/simulated_storage.h"
#include "testing/temp_dir.h"
#include "tidecore/event_notify.h"
#include "tidecore/event_strings.h"
#include "tidecore/result_codes.h"

namespace {

namespace fs = std::filesystem;
using testing_support::SimSubsystemModel;
using testing_support::SimulatedStorage;
using testing_support::SimulatedSubsystem;

// Tests that need the event definitions put this directory into SW_CONF_PATH.
const std::string kResources =
    std::string(CORVANE_SOURCE_DIR) + "/apps/quillon/bundle/Frameworks/Tidecore.framework/Resources";

// The transport's clock for these tests: sleeps pass at once, and the
// poller's one-second sleeps are counted; the stop flag is set on the one
// after the last pass wanted, so a test runs an exact number of passes.
class PassClock final : public platform::Clock {
public:
    std::chrono::steady_clock::time_point now() override { return inner_.now(); }
    std::chrono::system_clock::time_point wallNow() override { return inner_.wallNow(); }
    void sleepFor(std::chrono::nanoseconds d) override {
        inner_.sleepFor(d);
        // Sleeps of other lengths are not counted. With passes_ at 1, the first one-second sleep
        // gives 1 > 1, false, and a pass runs; the second gives 2 > 1 and sets the flag. A null
        // flag_ means the clock never stops the poller.
        if (d == std::chrono::seconds(1) && ++sleeps_ > passes_ && flag_) __atomic_store_n(flag_, 1, __ATOMIC_RELEASE);
    }
    void runPasses(int passes, uint8_t* flag) {
        sleeps_ = 0;
        passes_ = passes;
        flag_ = flag;
    }

private:
    platform::ManualClock inner_;
    int sleeps_ = 0, passes_ = 0;
    uint8_t* flag_ = nullptr;
};

struct Delivered {
    uint64_t device;
    uint16_t sequence, eventClass, code;
    uint8_t severity;
};

class EventPoller : public ::testing::Test {
protected:
    void SetUp() override { start({SimSubsystemModel{}}); }
    // The poller is shut down while the simulated devices still exist. The working directory is
    // restored here because dir, a member, is removed only after TearDown, and the process must
    // not still be inside it.
    void TearDown() override {
        finalizeEventNotify();
        finalizeEvtStrLib();
        storage.reset();
        if (!cwd.empty()) fs::current_path(cwd);
        ::unsetenv("SW_CONF_PATH");
    }
    void start(std::vector<SimSubsystemModel> models) {
        // Destroys the old simulation before the new one is constructed; the assignment alone
        // would build the new one first and have both alive for a moment.
        storage.reset();
        storage = std::make_unique<SimulatedStorage>(std::move(models));
        tidecore::setTransportClock(&clock);
    }
    // Both masks hold one bit per value: severity 2 is bit 2, class 13 is bit 13. The defaults let
    // severities 0 to 7 and all 64 classes through.
    void init(uint32_t severityMask = 0xFF, uint64_t classMask = ~uint64_t{0}) {
        EventNotifyParams params{};
        params.enp_Subscription = {7, severityMask, classMask};
        // PassClock takes each one-second sleep for one pass, so the pass counts in the tests hold
        // for this interval.
        params.enp_u32PollInterval = 1;
        // The lambda captures nothing, so it can convert to a plain function pointer; the fixture
        // comes back through the context argument. The fields needed are copied out of the record,
        // so no test holds on to the pointer.
        params.enp_pCallback = [](void* context, uint64_t device, const EventRecord* e) -> uint32_t {
            auto* self = static_cast<EventPoller*>(context);
            self->delivered.push_back(
                {device, e->evt_SequenceNumber, e->er_u16EventClass, e->er_u16EventCode, e->evt_Severity});
            ++self->deliveries;
            // Scripting the failure from inside a delivery lets the batch being delivered finish
            // and makes the following 0x0704 read fail. Clearing the flag limits this to one
            // failure.
            if (self->failNextRead) {
                self->sim().scriptSense({0x02, 0x05, 0x24, 0x00}, 1, 0x0704);
                self->failNextRead = false;
            }
            return 0;
        };
        params.enp_pu8StopFlag = &stopFlag;
        params.enp_pContext = this;
        // A failed ASSERT returns from init only, not from the calling test, which would carry on
        // with a poller that is not ready.
        ASSERT_EQ(initializeEventNotify(&params), I2_RC_NO_ERROR);
    }
    uint32_t runPasses(int passes) {
        // The previous run ended with the flag set to 1; without this reset listenForEvent would
        // return before its first pass.
        stopFlag = 0;
        clock.runPasses(passes, &stopFlag);
        return listenForEvent();
    }
    // Posts COUNT events of class CLASS and severity SEVERITY to SUB's runtime log.
    static void post(SimulatedSubsystem& sub, int count, int severity = 2, int eventClass = 13, int64_t time = 0) {
        // The code restarts at 0 with each call, unlike the sequence number, which the device's
        // log carries on. A time of 0 leaves the field out.
        for (int i = 0; i < count; ++i) {
            nlohmann::json fields{{"class", eventClass}, {"code", i}, {"severity", severity}};
            if (time) fields["time"] = time;
            sub.postEvent(fields);
        }
    }
    std::vector<uint16_t> sequences() const {
        std::vector<uint16_t> out;
        for (const auto& d : delivered) out.push_back(d.sequence);
        return out;
    }
    SimulatedSubsystem& sim() { return storage->subsystem(); }

    // Declared before storage so that it is destroyed after it; the transport keeps being handed
    // this address by start.
    PassClock clock;
    std::unique_ptr<SimulatedStorage> storage;
    uint8_t stopFlag = 0;
    bool failNextRead = false;  // the read after the next delivery fails
    std::vector<Delivered> delivered;
    // Atomic because one test polls it while the listener thread delivers. The vector beside it
    // has no such protection and may be read only when no listener is running.
    std::atomic<int> deliveries{0};
    testing_support::TempDir dir;
    fs::path cwd;
};

TEST_F(EventPoller, StopFlagAlreadySetOrNotReady) {
    EXPECT_EQ(listenForEvent(), I2_RC_EVENT_POLLER_NOT_READY);
    init();
    stopFlag = 1;
    EXPECT_EQ(listenForEvent(), I2_RC_NO_ERROR);
    // A flag that is set beforehand ends the call before any command goes to a device.
    EXPECT_TRUE(sim().recorded().empty());
    finalizeEventNotify();
    EXPECT_EQ(listenForEvent(), I2_RC_EVENT_POLLER_NOT_READY);
    EXPECT_EQ(initializeEventNotify(nullptr), I2_RC_INVALID_PARAMETER);
}

TEST_F(EventPoller, EachEventOnceAcrossPassesAndQuietDevicesSkipped) {
    post(sim(), 3);
    init();
    EXPECT_EQ(runPasses(1), I2_RC_NO_ERROR);
    EXPECT_EQ(sequences(), (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(delivered[0].device, SimulatedStorage::device());

    // No new events: the device is not read in that pass.
    sim().clearRecord();
    // The record was cleared just before, so the counts cover this pass alone: the device gets its
    // one 0x070C command, but no 0x0704 read.
    runPasses(1);
    EXPECT_TRUE(sim().recorded(0x0704).empty());
    EXPECT_EQ(sim().recorded(0x070C).size(), 1u);

    // Sequences 3 to 14 follow the first three, so in the full list each event's number equals its
    // index.
    post(sim(), 12);  // more than one batch
    runPasses(2);
    ASSERT_EQ(delivered.size(), 15u);
    for (uint16_t i = 0; i < 15; ++i) EXPECT_EQ(delivered[i].sequence, i);
}

TEST_F(EventPoller, MaskedEventsStillAdvanceTheSequence) {
    // These take sequences 0 to 9, the wanted ones 10 to 12 and the last two 13 and 14. If skipped
    // events did not move the position on, the poller would keep rereading them.
    post(sim(), 10, /*severity=*/1);   // not wanted
    post(sim(), 3, /*severity=*/2);
    post(sim(), 2, /*severity=*/2, /*class=*/15);  // class not wanted
    init(/*severityMask=*/1u << 2, /*classMask=*/1u << 13);
    runPasses(3);
    EXPECT_EQ(sequences(), (std::vector<uint16_t>{10, 11, 12}));
}

TEST_F(EventPoller, RingThatWrapsPast0xFFFF) {
    sim().storage().eventLogs[1].nextSequence = 65533;
    post(sim(), 6);  // 65533, 65534, 65535, 0, 1, 2
    init();
    runPasses(1);
    // The first pass stops at 65535 and the next resumes at 0, so six events take two passes here
    // although they would fit in one batch.
    EXPECT_EQ(sequences(), (std::vector<uint16_t>{65533, 65534, 65535}));
    runPasses(1);
    EXPECT_EQ(sequences(), (std::vector<uint16_t>{65533, 65534, 65535, 0, 1, 2}));
    post(sim(), 1);
    runPasses(2);
    EXPECT_EQ(sequences().back(), 3);
    EXPECT_EQ(delivered.size(), 7u);
}

TEST_F(EventPoller, ReadFailingAfterABatchDeliversNothingTwice) {
    post(sim(), 10);
    init();
    failNextRead = true;  // the batch after the first one fails
    EXPECT_NE(runPasses(1), I2_RC_NO_ERROR);
    // The ten events delivered before the failed read count as done. The next run resumes at
    // sequence 10 instead of starting over at 0.
    EXPECT_EQ(delivered.size(), 10u);
    post(sim(), 1);
    runPasses(1);
    EXPECT_EQ(sequences(), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(EventPoller, EventsDroppedFromTheRingAreNotWaitedFor) {
    auto& log = sim().storage().eventLogs[1];
    log.capacity = 8;
    post(sim(), 4);
    init();
    runPasses(1);  // next is 4
    post(sim(), 20);  // 4 ... 23; the device keeps 16 ... 23
    // The poller wants 4, but the log now begins at 16. It jumps there, so the total is the first
    // 4 plus the 8 that were kept.
    runPasses(1);
    ASSERT_EQ(delivered.size(), 12u);
    EXPECT_EQ(delivered[4].sequence, 16);
    EXPECT_EQ(delivered.back().sequence, 23);
}

TEST_F(EventPoller, SubsystemsAfterHostAdapters) {
    SimSubsystemModel adapter;
    adapter.kind = platform::devices::TargetKind::HostAdapter;
    // The adapter takes index 0, so the subsystems are addressed as 1 and 2 below. Deliveries
    // follow that order: one event from the adapter, one from the first subsystem, two from the
    // second.
    start({adapter, SimSubsystemModel{}, SimSubsystemModel{}});
    post(storage->hostAdapter(), 1, 2, 4);
    post(storage->subsystem(1), 1, 2, 13);
    post(storage->subsystem(2), 2, 2, 14);
    init();
    runPasses(1);
    ASSERT_EQ(delivered.size(), 4u);
    EXPECT_EQ(delivered[0].device, SimulatedStorage::hostAdapterDevice());
    EXPECT_EQ(delivered[1].device, SimulatedStorage::device(1));
    EXPECT_EQ(delivered[3].device, SimulatedStorage::device(2));
}

TEST_F(EventPoller, AbnormalShutdownRestartsAtTheOldestEvent) {
    ::setenv("SW_CONF_PATH", kResources.c_str(), 1);
    initEvtStrLib();
    SimSubsystemModel adapter;
    adapter.kind = platform::devices::TargetKind::HostAdapter;
    start({adapter});
    SimulatedSubsystem& hba = storage->hostAdapter();
    // Imitates a reboot: the log is emptied, numbering starts again at 0, and the shutdown event
    // comes first, with two ordinary events one time unit later. Only the time tells one boot's
    // shutdown event from another's.
    auto boot = [&](int64_t time) {
        auto& log = hba.storage().eventLogs[1];
        log.records.clear();
        log.nextSequence = 0;
        hba.postEvent({{"class", 4}, {"code", 1}, {"severity", 3}, {"time", time}});  // "Last shutdown is abnormal"
        post(hba, 2, 2, 4, time + 1);
    };
    boot(1000);
    init();
    runPasses(2);
    EXPECT_EQ(sequences(), (std::vector<uint16_t>{0, 1, 2}));  // the first boot once

    // The device restarts its numbers after an abnormal shutdown: next is
    // 3, yet the new boot's events 0-2 are delivered.
    boot(2000);
    runPasses(2);
    ASSERT_EQ(delivered.size(), 6u);
    EXPECT_EQ(sequences(), (std::vector<uint16_t>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(delivered[3].code, 1);
    EXPECT_EQ(delivered[3].eventClass, 4);

    // A shutdown event that is not new restarts nothing.
    post(hba, 1);
    runPasses(2);
    EXPECT_EQ(sequences().back(), 3);
    EXPECT_EQ(delivered.size(), 7u);
}

TEST_F(EventPoller, TestModeDeliversEveryDefinitionOnceAndStops) {
    // Saved before the change of directory; TearDown restores it only when it is not empty.
    cwd = fs::current_path();
    fs::current_path(dir.path());
    testing_support::writeFile(dir.file("i2apitest.conf"), "FakeEvent = TRUE\n");
    ::setenv("SW_CONF_PATH", kResources.c_str(), 1);
    init(/*severityMask=*/0, /*classMask=*/0);  // the test mode wants everything
    stopFlag = 0;
    // A ceiling rather than a count: the clock would step in only at the 101st one-second sleep,
    // so a test mode that failed to stop could not hang the run.
    clock.runPasses(100, &stopFlag);
    EXPECT_EQ(listenForEvent(), I2_RC_NO_ERROR);
    EXPECT_EQ(stopFlag, 1);
    const EvtCus* image = getEvtCusAll("English");
    ASSERT_NE(image, nullptr);
    // One event per definition, in the order of the English image and numbered from 0, with no
    // command sent to the simulated device.
    ASSERT_EQ(delivered.size(), image->ec_u16EventCount);
    for (size_t i = 0; i < delivered.size(); ++i) {
        EXPECT_EQ(delivered[i].sequence, i);
        EXPECT_EQ(delivered[i].eventClass, image->ec_aDefinitions[i].ed_u16Class);
    }
    EXPECT_TRUE(sim().recorded().empty());
}

TEST_F(EventPoller, AnotherThreadStopsTheListener) {
    post(sim(), 1);
    init();
    // With no flag to set, the clock can't end the run; only the store from this thread does.
    clock.runPasses(1 << 30, nullptr);  // passes without end
    stopFlag = 0;
    std::thread listener([] { listenForEvent(); });
    while (deliveries == 0) std::this_thread::yield();
    __atomic_store_n(&stopFlag, 1, __ATOMIC_RELEASE);
    // The join has to come before delivered is read, since the listener may be appending to it
    // until then. The single event also shows that the extra passes repeat nothing.
    listener.join();
    EXPECT_EQ(sequences(), (std::vector<uint16_t>{0}));
}

// The first argument is the one changed. Combining ORs the masks, 0x4 | 0x3 = 0x7 and 0x10 | 0x1 =
// 0x11, and keeps its kind of 1; copying overwrites the kind as well.
TEST(EventSubscriptions, CombineAndCopy) {
    EventSubscription a{1, 0x4, 0x10}, b{2, 0x3, 0x1};
    combineEventSubscription(&a, &b);
    EXPECT_EQ(a.es_u32Kind, 1u);
    EXPECT_EQ(a.es_u32SeverityMask, 0x7u);
    EXPECT_EQ(a.es_u64ClassMask, 0x11u);
    copyEventSubscription(&a, &b);
    EXPECT_EQ(a.es_u32Kind, 2u);
    EXPECT_EQ(a.es_u64ClassMask, 0x1u);
}

}  // namespace
