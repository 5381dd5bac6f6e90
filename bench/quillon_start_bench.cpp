// Quillon's start of its web stack (nginx, the application server and the
// websocket server of the build tree's bundle) to the first 200 from the
// login page, with a clock that ends the one-second pauses after each launch
// at once, against starting the same three servers directly. Both run inside
// private network, pid and mount namespaces of their own (a re-run of this
// program), so the fixed ports and the stop tools reach nothing else.
//
//   build/release/corvane_bench --benchmark_filter=QuillonStart
//
// The two starts take turns, round after round, so a change in the machine's
// load falls on both alike. A round's time is Quillon's start; the counters
// are the median start of each (ms) and Quillon's over the direct one.
#include "apps/quillon/config_setting.h"
#include "apps/quillon/sw_manager.h"
#include "platform/logwriter/program_forms.h"
#include "platform/process/child_process.h"
#include "platform/time/clock.h"
#include "testing/bundle_copy.h"
#include "testing/namespace_run.h"
#include "testing/private_network.h"
#include "testing/temp_dir.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kInsideMark = "CORVANE_BENCH_ISOLATED";
constexpr int kNginxPort = 9300, kWaitressPort = 9350, kWebsocketPort = 9500;

// Waits of a second or more (the launch pauses) end at once; shorter ones
// (the polls while stopped servers go) are real.
class SkipPausesClock final : public platform::Clock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point wallNow() override { return std::chrono::system_clock::now(); }
    void sleepFor(std::chrono::nanoseconds d) override {
        if (d < 1s) std::this_thread::sleep_for(d);
    }
};

long loginStatus() {
    long status = 0;
    CURL* curl = curl_easy_init();
    std::string url = "http://127.0.0.1:" + std::to_string(kNginxPort) + "/login";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 5L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return status;
}

// Asks until the login page answers 200; false after ten seconds.
bool waitForLogin() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (loginStatus() != 200)
        if (std::chrono::steady_clock::now() > deadline) return false;
    return true;
}

// Inside the namespaces: true. Outside: runs both benchmarks of the pair in
// one re-run inside (once), shows its output, and false with STATE skipped.
bool inside(benchmark::State& state) {
    if (std::getenv(kInsideMark)) {
        if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) {
            state.SkipWithError(why.c_str());
            return false;
        }
        if (!fs::exists("/usr/sbin/nginx")) {
            state.SkipWithError("Debian's nginx is not installed");
            return false;
        }
        return true;
    }
    static bool ran = false;
    if (!testing_support::canMakeNamespaces()) {
        state.SkipWithError("cannot make private network and pid namespaces (needs root)");
        return false;
    }
    if (!ran) {
        ran = true;
        auto run = testing_support::runSelfInNamespaces(kInsideMark, {"--benchmark_filter=^QuillonStart"});
        std::cout << run.standardOutput << std::flush;
    }
    state.SkipWithError("measured inside namespaces: see the run above");
    return false;
}

// A throwaway copy of the bundle and group folder, the web stack's folders
// synced and its ports chosen by one start of Quillon's, then stopped.
struct Stack {
    std::unique_ptr<testing_support::TempDir> scratch;
    std::string group;
    std::string error;

    Stack() {
        scratch = std::make_unique<testing_support::TempDir>("quillon-bench");
        fs::path root = scratch->path();
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        fs::path bundle = root / "Quillon.app";
        testing_support::copyBundle(fs::path(CORVANE_BINARY_DIR) / "Quillon.app", bundle);
        ::setenv("CORVANE_BUNDLE_ROOT", bundle.c_str(), 1);
        ::setenv("CORVANE_GROUP_CONTAINERS", (root / "Group Containers").c_str(), 1);
        group = ConfigSetting::GroupContainerPath();
        fs::create_directories(group + "logs");
        quillon::setLogPath((group + "logs/quillon.txt").c_str());
        SWManager sw(clock);
        ConfigSetting::setWebsocketport(-1);
        sw.SyncNginxFolder();
        sw.SyncConfigFolder();
        sw.SyncSettingData();
        sw.stopWebService();
        if (!sw.startWebService({"nginx", "waitress", "websocket"}) || !waitForLogin())
            error = "Quillon's web stack did not start";
        sw.stopWebService();
    }
    SkipPausesClock clock;
};

// The three servers started by hand as Quillon starts them: the two servers
// in the background on their ports, then nginx, which puts itself there.
struct DirectStart {
    platform::ChildSpec waitress, websocket, nginx;

    explicit DirectStart(const Stack& stack) {
        const std::string host = ConfigSetting::getHostIP();
        auto server = [&](const std::string& name, int port) {
            platform::ChildSpec spec;
            spec.program = quillon::bundleResource(name);
            spec.arguments = {"port=" + std::to_string(port), "host=" + host};
            spec.outputFile = stack.group + "logs/" + name + ".log";
            return spec;
        };
        waitress = server("quillon_waitress_server", kWaitressPort);
        websocket = server(SWManager::websocket_name(), kWebsocketPort);
        nginx.program = quillon::bundleResource("nginx/sbin/webserver_nginx");
        nginx.arguments = {"-p", quillon::nginxPrefix(stack.group)};
        for (auto& a : SWManager::nginxExtraArguments()) nginx.arguments.push_back(a);
    }
    bool start() const {
        return platform::startChild(waitress) && platform::startChild(websocket) && platform::runChild(nginx).succeeded();
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds that START (true when it served the login page) took.
template <typename Start>
std::optional<double> timed(Start&& start) {
    const auto begin = std::chrono::steady_clock::now();
    if (!start() || !waitForLogin()) return std::nullopt;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

void QuillonStart(benchmark::State& state) {
    if (!inside(state)) return;
    Stack stack;
    if (!stack.error.empty()) {
        state.SkipWithError(stack.error.c_str());
        return;
    }
    SWManager sw(stack.clock);
    const DirectStart direct(stack);
    std::vector<double> quillonTimes, directTimes;
    for (auto _ : state) {
        auto quillon = timed([&] { return sw.startWebService({"nginx", "waitress", "websocket"}); });
        sw.stopWebService();
        auto byHand = timed([&] { return direct.start(); });
        sw.stopWebService();
        if (!quillon || !byHand) {
            state.SkipWithError(quillon ? "the three servers did not start" : "Quillon's web stack did not start");
            break;
        }
        state.SetIterationTime(*quillon / 1000);
        quillonTimes.push_back(*quillon);
        directTimes.push_back(*byHand);
    }
    const double q = median(quillonTimes), d = median(directTimes);
    state.counters["quillon_ms"] = q;
    state.counters["direct_ms"] = d;
    state.counters["ratio"] = d > 0 ? q / d : 0;
}

BENCHMARK(QuillonStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
