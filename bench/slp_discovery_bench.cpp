// SLP discovery against its configured waits: a multicast scan of three
// agents, one of them answering late, should end within 5% of the wait its
// settings give (no idle time beyond it, no early give-up); and reading a
// reply of 100 URLs should cost a small fraction of one round. Runs in a
// private network namespace (root needed; skipped otherwise).
//
//   build/release/corvane_bench --benchmark_filter=Slp
//
// Counters: "ratio" is the scan's time over the configured wait (1.00 is
// exact), "round_share" the parse time over one 3000 ms round.

#include <benchmark/benchmark.h>

#include "platform/slp/wire.h"
#include "testing/private_network.h"
#include "testing/slp_agent.h"

#include <slp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::SlpAgent;

SLPBoolean countUrl(SLPHandle, const char* url, unsigned short, SLPError, void* cookie) {
    if (url) ++*static_cast<int*>(cookie);
    return SLP_TRUE;
}

// TIMEOUTS and MAXIMUM as the settings; WAIT the scan's length they give
// when every agent answers in the first round (that round and one repeat,
// cut at the maximum).
void scan(benchmark::State& state, const char* timeouts, const char* maximum, double waitMs, const char* lateMs) {
    static const std::string network = testing_support::enterPrivateNetwork();
    if (!network.empty()) {
        state.SkipWithError(network.c_str());
        return;
    }
    setenv("CORVANE_SLP_CONF", "/dev/null", 1);
    SLPSetProperty("net.slp.multicastTimeouts", timeouts);
    SLPSetProperty("net.slp.multicastMaximumWait", maximum);
    SlpAgent a("127.0.0.2", {"service:cellhive://127.0.0.2"}, "(WWN=2)");
    SlpAgent b("127.0.0.3", {"service:cellhive://127.0.0.3"}, "(WWN=3)");
    SlpAgent late("127.0.0.4", {"service:cellhive://127.0.0.4"}, "(WWN=4)", {"--delay", lateMs});
    if (!a.ready() || !b.ready() || !late.ready()) {
        state.SkipWithError("slp-sa.py did not start");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        SLPHandle h = nullptr;
        SLPOpen("en", SLP_FALSE, &h);
        int found = 0;
        auto start = Clock::now();
        SLPFindSrvs(h, "cellhive", "", "", countUrl, &found);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        SLPClose(h);
        if (found != 3) state.SkipWithError("not every agent was found");
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["ratio"] = total * 1000 / waitMs / static_cast<double>(state.iterations());
}

// Discovery's own settings: one 3000 ms round.
void BM_SlpScanDiscoverySettings(benchmark::State& state) { scan(state, "3000", "3000", 3000, "1000"); }
BENCHMARK(BM_SlpScanDiscoverySettings)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Rounds of 1000 ms: the first and one repeat that brings no one new.
void BM_SlpScanTwoRounds(benchmark::State& state) { scan(state, "1000,1000,1000", "3000", 2000, "600"); }
BENCHMARK(BM_SlpScanTwoRounds)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A SrvRply of 100 URLs, each with a lifetime and no authentication block.
std::string replyOf100Urls(uint16_t xid) {
    std::string body = {0, 0, 0, 100};
    for (int i = 0; i < 100; ++i) {
        std::string url = "service:cellhive://10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        body += std::string{0, char(0xFF), char(0xFF), 0, char(url.size())} + url + '\0';
    }
    size_t total = 16 + body.size();
    std::string head = {2, 2, char(total >> 16), char((total >> 8) & 0xFF), char(total & 0xFF), 0, 0, 0, 0, 0,
                        char(xid >> 8), char(xid & 0xFF), 0, 2, 'e', 'n'};
    return head + body;
}

void BM_SlpParseReplyOf100Urls(benchmark::State& state) {
    const std::string bytes = replyOf100Urls(0x1234);
    auto start = Clock::now();
    for (auto _ : state) {
        auto reply = slp::wire::decode(bytes, slp::wire::SrvRply, 0x1234);
        if (!reply || reply->urls.size() != 100) state.SkipWithError("reply not read");
        benchmark::DoNotOptimize(reply);
    }
    double perParseMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() /
                        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["round_share"] = perParseMs / 3000;
}
BENCHMARK(BM_SlpParseReplyOf100Urls)->Unit(benchmark::kMicrosecond);

}  // namespace
