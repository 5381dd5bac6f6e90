// Firmware commands per second through the communication layer, the pool,
// a line and the in-band transport to the simulated subsystem: a plain
// command, one under the automatic lock (acquire, command, release), and one
// under a lock the session already holds.
//
//   build/release/corvane_bench --benchmark_filter=Communicator

#include <benchmark/benchmark.h>

#include "storage/transport/communicator.h"
#include "storage/transport/inband_transport.h"
#include "testing/simulator/simulated_subsystem.h"

namespace {

using namespace tidecore;
using testing_support::SimCommand;
using testing_support::SimReply;
using testing_support::SimulatedSubsystem;

constexpr uint32_t kSession = 7;

// One subsystem, discovered, for the length of a benchmark.
struct Setup {
    std::shared_ptr<SimulatedSubsystem> sim = SimulatedSubsystem::create({});
    Communicator* comm = nullptr;
    bool ready = false;

    Setup() {
        sim->setHandler(0x0303, [](SimulatedSubsystem&, const SimCommand&) { return SimReply{}; });
        sim->attach();
        ready = ib_initialize(nullptr) == 0 && icc_createI2IPCClientComm(&comm, {}) == 0 &&
                icc_discover(comm, 0) == 0;
    }
    ~Setup() {
        if (comm) icc_destroyI2IPCClientComm(&comm);
        ib_finalize();
        sim->detach();
    }
    uint32_t send(uint16_t opcode) {
        FirmwareCommandBlock block{};
        fcb_setOpcode(&block, opcode);
        return icc_sendFwIoctlRequest(comm, makeDeviceId(1, 0), kSession, 0, 10, &block, nullptr, 0);
    }
};

void run(benchmark::State& state, uint16_t opcode, bool holdLock) {
    Setup setup;
    if (!setup.ready) {
        state.SkipWithError("no simulated subsystem");
        return;
    }
    if (holdLock) {
        LockRequest in{0, 0, {}, 3600};
        LockStatus out{};
        icc_sendI2Request(setup.comm, makeDeviceId(1, 0), kSession, kRequestGroupLock, kLockAcquire, 1, 10, &in,
                          &out, sizeof in, sizeof out);
    }
    for (auto _ : state) {
        if (setup.send(opcode) != 0) {
            state.SkipWithError("command failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void CommunicatorPlainCommand(benchmark::State& state) { run(state, 0x0304, false); }
void CommunicatorAutoLockedCommand(benchmark::State& state) { run(state, 0x0303, false); }
void CommunicatorCommandUnderHeldLock(benchmark::State& state) { run(state, 0x0303, true); }

BENCHMARK(CommunicatorPlainCommand);
BENCHMARK(CommunicatorAutoLockedCommand);
BENCHMARK(CommunicatorCommandUnderHeldLock);

}  // namespace
