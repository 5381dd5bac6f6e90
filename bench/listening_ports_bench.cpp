// One port probe answered by netlink socket diagnostics against the same
// answer read from /proc/net/tcp and tcp6, in the caller's network namespace.
//
//   build/release/corvane_bench --benchmark_filter=ListeningPorts
//
// The tables list every TCP socket of the namespace, the netlink query only
// the listeners, so the gap grows with the sockets the machine holds.

#include "platform/procfs/listening_ports.h"

#include <benchmark/benchmark.h>

namespace {

void ListeningPortsNetlink(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(platform::netlinkListeningTcpPorts());
}
BENCHMARK(ListeningPortsNetlink);

void ListeningPortsProcTables(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(platform::procListeningTcpPorts());
}
BENCHMARK(ListeningPortsProcTables);

}  // namespace
