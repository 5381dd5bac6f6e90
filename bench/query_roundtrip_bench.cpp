// One query round trip (i2_getControllerInfo: client and pointer checks, the
// controller caches, the request check, the command block, the pool, a
// communication line, the in-band transport and the simulated subsystem)
// against the same command given to the simulated subsystem's own entry
// point (its passThrough, which does the same device work), in the same run.
//
//   build/release/corvane_bench --benchmark_filter=Query
//
// The counters give the ratio of the two, the library's own cost per call
// (round trip less the entry point) in microseconds, the heap allocations of
// each per call, and the bare handler's time for comparison.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "testing/allocation_count/allocation_count.h"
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

    // The command exactly as the library sends it, for the entry point.
    ObjectQueryRequest first{};
    first.oqr_u32Count = 1;
    if (i2_getControllerInfo(SimulatedStorage::device(), 1, &first, buffer.data(), kBufferLength) != 0)
        return state.SkipWithError("i2_getControllerInfo failed");
    const auto sent = sim.recorded().back();
    const auto target = sim.target();
    std::vector<uint8_t> entryBuffer(sent.dataLength);
    uint8_t sense[32] = {};

    Clock::duration viaLayer{}, entry{}, direct{};
    uint64_t layerAllocations = 0, entryAllocations = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        ObjectQueryRequest request{};
        request.oqr_u32Count = 1;
        const uint64_t a0 = testing_support::allocationsSoFar();
        const auto t0 = Clock::now();
        uint32_t rc = i2_getControllerInfo(SimulatedStorage::device(), 1, &request, buffer.data(), kBufferLength);
        const auto t1 = Clock::now();
        const uint64_t a1 = testing_support::allocationsSoFar();
        platform::devices::PassThroughRequest r{sent.cdb, sent.direction, entryBuffer, sense, sent.timeoutSeconds};
        auto result = sim.passThrough(target.targetId, target.paths[0].pathId, r);
        const auto t2 = Clock::now();
        const uint64_t a2 = testing_support::allocationsSoFar();
        auto reply = handler(sim, command);
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(reply.data.data());
        if (rc != 0) state.SkipWithError("i2_getControllerInfo failed");
        viaLayer += t1 - t0;
        entry += t2 - t1;
        direct += t3 - t2;
        layerAllocations += a1 - a0;
        entryAllocations += a2 - a1;
        if (++calls % kClearEvery == 0) sim.clearRecord();
    }
    auto us = [&](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / double(calls); };
    state.counters["round_trip_us"] = us(viaLayer);
    state.counters["entry_point_us"] = us(entry);
    state.counters["handler_us"] = us(direct);
    state.counters["overhead_us"] = us(viaLayer) - us(entry);
    state.counters["ratio"] = us(entry) > 0 ? us(viaLayer) / us(entry) : 0;
    state.counters["allocs_per_call"] = double(layerAllocations) / double(calls);
    state.counters["entry_allocs_per_call"] = double(entryAllocations) / double(calls);
}
BENCHMARK(QueryRoundTrip);

}  // namespace
