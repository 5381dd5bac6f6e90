/*
 * Supplies what the tests share: a clock whose sleeps end early when processes or ports change, a
 * small HTTP client, a listening socket, process id queries and the per-test bundle setup. A wait
 * takes one snapshot of the process and port tables, then compares fresh ones with it until
 * something differs or the limit passes. The snapshots come from the platform's process tables, so
 * any process visible there can end a wait.
 */
#include "apps/quillon/tests/quillon_fixture.h"

#include "apps/quillon/config_setting.h"
#include "platform/procfs/listening_ports.h"
#include "platform/procfs/process_table.h"
#include "testing/bundle_copy.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace quillon_test {

namespace {

// What the supervisor's waits look at: the processes (with their titles)
// and the listening ports.
struct Observed {
    // Pairs compare by pid and title, so a process that only changes its title makes two snapshots
    // unequal.
    std::vector<std::pair<pid_t, std::string>> processes;
    std::set<int> ports;
    bool operator==(const Observed&) const = default;
};

// A table that can't be read counts as empty, so a read that fails in just one of two snapshots
// looks like a change.
Observed observe() {
    Observed now;
    for (auto& p : platform::runningProcesses().value_or(std::vector<platform::ProcessInfo>{})) {
        now.processes.emplace_back(p.pid, std::move(p.executable));
    }
    now.ports = platform::listeningTcpPorts().value_or(std::set<int>{});
    return now;
}

}  // namespace

bool ReadinessClock::waitForChange(std::chrono::nanoseconds limit) {
    using namespace std::chrono;
    // How often the process table and the port table are looked at again;
    // ends of processes wake the wait at once.
    constexpr milliseconds kLook{5};
    const auto deadline = steady_clock::now() + limit;
    // Taken before the descriptors are opened: a process that ends in between gives no descriptor,
    // but the next observe() no longer matches this snapshot.
    const Observed before = observe();
    std::vector<pollfd> ends;
    for (const auto& [pid, title] : before.processes) {
        if (pid == ::getpid()) continue;
        int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0) ends.push_back({fd, POLLIN, 0});
    }
    bool changed = false;
    for (auto now = steady_clock::now(); !changed && now < deadline; now = steady_clock::now()) {
        const auto step = std::min<nanoseconds>(kLook, deadline - now);
        // Rounding down would turn the last 400 microseconds into a zero timeout and make the loop
        // spin, so poll gets at least 1 ms and the wait may slightly outlast its limit.
        const int ms = static_cast<int>(std::max<long>(1, duration_cast<milliseconds>(step).count()));
        changed = ::poll(ends.data(), ends.size(), ms) > 0 || observe() != before;
    }
    for (const auto& p : ends) ::close(p.fd);
    return changed;
}

Reply httpGet(int port, const std::string& path) {
    Reply reply;
    CURL* curl = curl_easy_init();
    std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs. Returning less than size * n would make libcurl abort the transfer.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
    });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    return reply;
}

Listener::Listener(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "port " << port;
    EXPECT_EQ(::listen(fd_, 4), 0);
}

Listener::~Listener() { ::close(fd_); }

std::set<int> allPids() {
    auto ids = platform::processIds().value_or(std::vector<pid_t>{});
    return {ids.begin(), ids.end()};
}

std::set<int> zombiePids() {
    std::set<int> zombies;
    for (int pid : allPids()) {
        // A process may vanish between the listing and this read; it then has no status and is
        // left out.
        auto status = platform::processStatus(pid);
        if (status && status->state == 'Z') zombies.insert(pid);
    }
    return zombies;
}

void QuillonTest::SetUp() {
    scratch = std::make_unique<testing_support::TempDir>("quillon");
    root = scratch->path();
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    bundle = root / "Quillon.app";
    resources = bundle / "Contents/Resources";
    testing_support::copyBundle(fs::path(CORVANE_BINARY_DIR) / "Quillon.app", bundle);
    ::setenv("CORVANE_BUNDLE_ROOT", bundle.c_str(), 1);
    ::setenv("CORVANE_GROUP_CONTAINERS", (root / "Group Containers").c_str(), 1);
    group = ConfigSetting::GroupContainerPath();
    // A fatal failure here makes gtest skip the test body, so tests can build paths from group
    // without checking it.
    ASSERT_FALSE(group.empty());
}

}  // namespace quillon_test
