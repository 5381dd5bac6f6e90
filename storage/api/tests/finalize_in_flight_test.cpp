// i2_finalize against calls of several commands: a call that is at the
// device when finalising begins keeps the client until its last command, so
// it ends as it would have without the finalise.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "storage/api/tests/finalize_begun.h"
#include "testing/simulated_storage.h"
#include "tidecore/decode_event.h"
#include "tidecore/i2_array_config.h"
#include "tidecore/i2_event_log.h"
#include "tidecore/result_codes.h"
#include "tidecore/storage_client.h"
#include "testing/joined_thread.h"

namespace {

using testing_support::SimulatedStorage;
using testing_support::SimulatedSubsystem;

struct InFlightCase {
    const char* name;
    uint16_t stalled;   // the call's first command, held at the device
    uint16_t last;      // the command that must still be sent after it
    size_t lastCount;
    std::function<void(SimulatedSubsystem&)> prepare;
    std::function<uint32_t()> call;
};

TEST(FinalizeInFlight, ACallOfSeveralCommandsEndsWholeBeforeTheClientGoes) {
    static uint32_t logicalDrives[4] = {0, 0, 1, 0};  // logical drive 0 of the standard set
    static ObjectQueryRequest events{};
    static uint8_t buffer[64 + 64 * 4];
    const InFlightCase cases[] = {
        {"logical drive deletion", 0x040B, 0x0404, 1, [](SimulatedSubsystem&) {},
         [] { return i2_delLogDrv(SimulatedStorage::device(), 1, logicalDrives, sizeof logicalDrives); }},
        {"first events", 0x070C, 0x0704, 1,
         [](SimulatedSubsystem& sim) {
             for (int i = 0; i < 3; ++i) sim.postEvent({{"class", 13}, {"code", i}, {"severity", 2}});
             events = {};
             events.oqr_u32Count = 2;
             events.oqr_au8Caller[0] = EVENT_LOCATION_RAM;
         },
         [] { return i2_getFirstEvents(SimulatedStorage::device(), 1, &events, buffer, sizeof buffer); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedStorage storage;
        SimulatedSubsystem& sim = storage.subsystem();
        c.prepare(sim);
        sim.clearRecord();
        sim.scriptStall(1, c.stalled);
        uint32_t rc = 0xFFFFFFFF;
        // A failed assertion releases the stall, so both threads end and are joined.
        testing_support::JoinedThread caller([&] { rc = c.call(); }, [&] { sim.releaseStalls(); });
        ASSERT_TRUE(sim.waitForStalled(1));
        uint32_t finalized = 0xFFFFFFFF;
        testing_support::JoinedThread finalizer([&] { finalized = i2_finalize(); }, [&] { sim.releaseStalls(); });
        ASSERT_TRUE(storage_api_tests::finalizeBegun());
        sim.releaseStalls();
        caller.join();
        finalizer.join();
        EXPECT_EQ(rc, I2_RC_NO_ERROR);
        EXPECT_EQ(finalized, I2_RC_NO_ERROR);
        EXPECT_EQ(sim.recorded(c.last).size(), c.lastCount);
    }
}

}  // namespace
