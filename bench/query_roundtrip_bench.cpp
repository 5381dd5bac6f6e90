// One query round trip (i2_getControllerInfo: client and pointer checks, the
// controller caches, the request check, the command block, the pool, a
// communication line, the in-band transport and the simulated subsystem's
// handler) against calling that handler directly, in the same run.
//
//   build/release/corvane_bench --benchmark_filter=Query
//
// The counters give the ratio of the two and the layer's own cost per call
// (round trip less handler) in microseconds.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "testing/simulated_storage.h"
#include "testing/simulator/sim_handlers.h"
#include "tidecore/i2_subsystem.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::SimulatedStorage;

constexpr uint32_t kBufferLength = 4096;
constexpr int64_t kClearEvery = 4096;  // the road's and the device's records

void QueryRoundTrip(benchmark::State& state) {
    SimulatedStorage storage;
    auto& sim = storage.subsystem();
    const auto handler = *testing_support::defaultHandlerTable().find(0x0301);
    std::vector<uint8_t> buffer(kBufferLength);

    // The command as the handler sees it behind the transport.
    testing_support::SimCommand command;
    command.block = testing_support::firmwareBlock(0x0301);
    command.cdbLength = 16;
    command.block[14] = 1;
    testing_support::putBlockBe(command.block, 10, 64 + 1048, 2);
    command.direction = platform::devices::DataDirection::FromDevice;
    command.dataCapacity = kBufferLength;

    Clock::duration viaLayer{}, direct{};
    int64_t calls = 0;
    for (auto _ : state) {
        ObjectQueryRequest request{};
        request.oqr_u32Count = 1;
        const auto t0 = Clock::now();
        uint32_t rc = i2_getControllerInfo(SimulatedStorage::device(), 1, &request, buffer.data(), kBufferLength);
        const auto t1 = Clock::now();
        auto reply = handler(sim, command);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(reply.data.data());
        if (rc != 0) state.SkipWithError("i2_getControllerInfo failed");
        viaLayer += t1 - t0;
        direct += t2 - t1;
        if (++calls % kClearEvery == 0) sim.clearRecord();
    }
    const double layerUs = std::chrono::duration<double, std::micro>(viaLayer).count() / double(calls);
    const double handlerUs = std::chrono::duration<double, std::micro>(direct).count() / double(calls);
    state.counters["round_trip_us"] = layerUs;
    state.counters["handler_us"] = handlerUs;
    state.counters["overhead_us"] = layerUs - handlerUs;
    state.counters["ratio"] = handlerUs > 0 ? layerUs / handlerUs : 0;
}
BENCHMARK(QueryRoundTrip);

}  // namespace
