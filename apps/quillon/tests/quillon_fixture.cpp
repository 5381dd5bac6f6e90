#include "apps/quillon/tests/quillon_fixture.h"

#include "apps/quillon/config_setting.h"
#include "platform/procfs/process_table.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace quillon_test {

void ScaledClock::sleepFor(std::chrono::nanoseconds d) { std::this_thread::sleep_for(d / 20); }

Reply httpGet(int port, const std::string& path) {
    Reply reply;
    CURL* curl = curl_easy_init();
    std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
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
        auto status = platform::processStatus(pid);
        if (status && status->state == 'Z') zombies.insert(pid);
    }
    return zombies;
}

namespace {

// The build tree's bundle into TO: folders made, links kept, programs linked
// (so each test's processes carry a path of their own), other files copied.
void copyBundle(const fs::path& from, const fs::path& to) {
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        fs::path target = to / it->path().lexically_relative(from);
        if (it->is_symlink()) {
            fs::copy_symlink(it->path(), target);
        } else if (it->is_directory()) {
            fs::create_directories(target);
        } else if ((it->status().permissions() & fs::perms::owner_exec) != fs::perms::none) {
            fs::create_symlink(it->path(), target);
        } else {
            fs::copy_file(it->path(), target);
        }
    }
}

}  // namespace

void QuillonTest::SetUp() {
    scratch = std::make_unique<testing_support::TempDir>("quillon");
    root = scratch->path();
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    bundle = root / "Quillon.app";
    resources = bundle / "Contents/Resources";
    copyBundle(fs::path(CORVANE_BINARY_DIR) / "Quillon.app", bundle);
    ::setenv("CORVANE_BUNDLE_ROOT", bundle.c_str(), 1);
    ::setenv("CORVANE_GROUP_CONTAINERS", (root / "Group Containers").c_str(), 1);
    group = ConfigSetting::GroupContainerPath();
    ASSERT_FALSE(group.empty());
}

}  // namespace quillon_test
