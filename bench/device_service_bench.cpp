// The device service against its peers, in the same run:
//
// - DeviceServiceQuery: one 576-byte read through the service and its
//   client (a device that only fills the buffer behind it) against a bare
//   Unix-socket round trip of the same bytes (a thread that reads the
//   request's frame and writes the answer's). Counters: both in
//   microseconds and their ratio.
// - DeviceServiceCpuPerCall: the service process (corvane-simd) serving 1
//   client and then 64 clients, the same number of calls each time: its CPU
//   time per call in both, and their ratio.
//
//   build/release/corvane_bench --benchmark_filter=DeviceService
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/devices/device_service_client.h"
#include "platform/devices/device_service_protocol.h"
#include "testing/device_service/device_service.h"
#include "testing/interactive_child.h"
#include "testing/temp_dir.h"

namespace {

namespace dev = platform::devices;
using Clock = std::chrono::steady_clock;

// Times one small pass-through read over the device service's socket and weighs the service's
// processor time as clients are added. The first benchmark serves a trivial device from this
// process and follows each call with a bare socket exchange of equally long frames, so both sides
// see the same machine load. The second starts the service as a separate process, which lets its
// processor time be read from /proc apart from that of the client threads. Both send the same
// command and read this many bytes.
constexpr size_t kRead = 576;
// The four given bytes are followed by twelve zeros, which makes the command 16 bytes long, the
// cdbLength stated in the frame measured below.
const uint8_t kInfo[16] = {0xD8, 0xBA, 0x03, 0x04};

// Ignores the ids and the command and reports the whole buffer as transferred, so the device's own
// share of a round trip is little more than one fill.
struct FillingDevice : dev::DeviceBackend {
    dev::PassThroughResult passThrough(uint64_t, uint64_t, const dev::PassThroughRequest& r) override {
        std::fill(r.data.begin(), r.data.end(), 0xA5);
        return {dev::TaskStatus::Good, r.data.size(), 0, 0};
    }
};

// Moves exactly SIZE bytes or returns false. A stream socket may split a frame, say 400 bytes and
// then 176 of 576, so the loop advances by what each call moved. A closed peer, which reads as 0,
// and any error both end it.
bool exact(int fd, uint8_t* at, size_t size, bool writing) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
        // would end the whole program by default.
        const ssize_t n = writing ? ::send(fd, at, size, MSG_NOSIGNAL) : ::recv(fd, at, size, 0);
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void DeviceServiceQuery(benchmark::State& state) {
    testing_support::TempDir dir;
    dev::DeviceRegistry served;
    dev::TargetInfo t;
    t.serial = "BENCH";
    t.paths.push_back({0, "B:0", 0, false});
    served.publish(t, std::make_shared<FillingDevice>());
    testing_support::DeviceService service(served, dir.file("devices.sock"));
    service.start();
    // A registry separate from the served one: its targets come from the connection, so calls made
    // through it cross the socket instead of reaching the device directly.
    dev::DeviceRegistry here;
    auto client = dev::DeviceServiceClient::connect(here, dir.file("devices.sock"));
    if (!client) return state.SkipWithError("no device service");
    const auto target = here.targets().at(0);

    // The same bytes as one command and its answer.
    const size_t request = dev::encodeFrame({{"op", "passThrough"}, {"tag", 1000}, {"target", 1}, {"path", 1},
                                             {"cdbLength", 16}, {"direction", "in"}, {"senseLength", 18},
                                             {"timeout", 10}, {"length", kRead}},
                                            kInfo)
                               .size();
    // Only the lengths of these two frames are used; the echo side sends filler bytes of the same
    // size.
    const size_t answer = dev::encodeFrame({{"tag", 1000}, {"op", "result"}, {"status", "good"}, {"scsiStatus", 0},
                                            {"transferred", kRead}, {"senseLength", 0}},
                                           std::vector<uint8_t>(kRead))
                              .size();
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return state.SkipWithError("socketpair");
    platform::UniqueFd near(pair[0]), far(pair[1]);
    // The thread answers until a read or write fails, which is how it learns that the measurement
    // is over.
    std::thread echo([&] {
        std::vector<uint8_t> in(request), out(answer, 0xA5);
        while (exact(far.get(), in.data(), in.size(), false) && exact(far.get(), out.data(), out.size(), true)) {
        }
    });

    std::vector<uint8_t> data(kRead), out(request, 0x11), back(answer);
    uint8_t sense[18] = {};
    Clock::duration viaService{}, bare{};
    int64_t calls = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        dev::PassThroughRequest r{kInfo, dev::DataDirection::FromDevice, data, sense, 10};
        const auto got = here.passThrough(target.targetId, target.paths[0].pathId, r);
        // One reading ends the service's span and starts the bare one, and the success check comes
        // after the last reading, so it counts for neither.
        const auto t1 = Clock::now();
        const bool echoed = exact(near.get(), out.data(), out.size(), true) && exact(near.get(), back.data(), back.size(), false);
        const auto t2 = Clock::now();
        if (got.status != dev::TaskStatus::Good || !echoed) state.SkipWithError("a round trip failed");
        viaService += t1 - t0;
        bare += t2 - t1;
        ++calls;
    }
    ::shutdown(near.get(), SHUT_RDWR);
    // The shutdown just before makes the thread's blocked read return 0, which ends its loop;
    // without it this join would never return.
    echo.join();
    const double serviceUs = std::chrono::duration<double, std::micro>(viaService).count() / double(calls);
    const double bareUs = std::chrono::duration<double, std::micro>(bare).count() / double(calls);
    state.counters["service_us"] = serviceUs;
    state.counters["bare_socket_us"] = bareUs;
    state.counters["ratio"] = bareUs > 0 ? serviceUs / bareUs : 0;
}
// Much of the work happens on other threads, so wall time and not this thread's processor time
// decides the iterations.
BENCHMARK(DeviceServiceQuery)->UseRealTime();

// The user and system time of process PID so far, in microseconds.
double cpuMicroseconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may itself hold spaces or parentheses, so parsing starts after the
    // last one. Adding 2 steps over ") " to the state, which is field 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    // Skipping eleven fields passes 3 to 13 and leaves the stream at 14 and 15, the user and
    // system ticks.
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    // At 100 ticks a second one tick is 10000 microseconds, about 0.08 per call when spread over
    // 128000 calls; a round needs many calls to rise above that step.
    return (user + system) * 1e6 / double(::sysconf(_SC_CLK_TCK));
}

void DeviceServiceCpuPerCall(benchmark::State& state) {
    testing_support::TempDir dir;
    // The temporary stream is closed at the end of this statement, so the model is fully written
    // before the service starts.
    std::ofstream(dir.file("model.json")) << R"({"subsystems": [{"serial": "BENCH-1", "wwn": "2000000155000001"}]})";
    testing_support::InteractiveChild service(CORVANE_BINARY_DIR "/testing/programs/corvane-simd",
                                              {dir.file("model.json"), "--socket", dir.file("devices.sock")});
    if (!service.waitForLine("serving 1")) return state.SkipWithError("corvane-simd did not start");
    // The calls must divide evenly by each client count used: one client makes 128000, while 64
    // make 2000 each.
    constexpr size_t kMostClients = 64, kCallsPerRound = 64 * 2000;
    // The connection is declared last and so released before the registry it was given. Clients
    // are held by pointer, which keeps each registry's address fixed as the vector grows.
    struct Client {
        dev::DeviceRegistry registry;
        std::shared_ptr<dev::DeviceServiceClient> connection;
    };
    std::vector<std::unique_ptr<Client>> clients;
    // All 64 connect before the first round, so the one-client round also runs with 63 idle
    // connections open and the rounds differ only in who is calling.
    for (size_t i = 0; i < kMostClients; ++i) {
        clients.push_back(std::make_unique<Client>());
        clients.back()->connection = dev::DeviceServiceClient::connect(clients.back()->registry, dir.file("devices.sock"));
        if (!clients.back()->connection) return state.SkipWithError("a client did not connect");
    }
    // The service's CPU per call with COUNT clients sharing the calls.
    auto round = [&](size_t count) {
        const double before = cpuMicroseconds(service.pid());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                auto& registry = clients[i]->registry;
                const auto target = registry.targets().at(0);
                std::vector<uint8_t> data(kRead);
                uint8_t sense[18] = {};
                for (size_t n = 0; n < kCallsPerRound / count; ++n) {
                    dev::PassThroughRequest r{kInfo, dev::DataDirection::FromDevice, data, sense, 10};
                    registry.passThrough(target.targetId, target.paths[0].pathId, r);
                }
            });
        // All calls have returned before the service's time is read again.
        for (auto& t : threads) t.join();
        return (cpuMicroseconds(service.pid()) - before) / double(kCallsPerRound);
    };
    double one = 0, many = 0;
    for (auto _ : state) {
        one = round(1);
        many = round(kMostClients);
    }
    state.counters["cpu_us_per_call_1_client"] = one;
    state.counters["cpu_us_per_call_64_clients"] = many;
    state.counters["ratio"] = one > 0 ? many / one : 0;
}
// One iteration already holds two rounds of 128000 calls, so it is not repeated.
BENCHMARK(DeviceServiceCpuPerCall)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
