// The UDP discovery probe, answered by sockets of the test inside a private
// network namespace.
#include "fernlink/fernlink_curl.h"
#include "fernlink/fernlink_main_queue.h"
#include "platform/main_queue.h"
#include "platform/system_log.h"
#include "testing/private_network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/steady_timer.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::IsSupersetOf;

sockaddr_in ipv4(const char* address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

int boundUdp(const char* address, uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = ipv4(address, port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class UdpProbe : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
        platform::setSystemLogSink([this](int, const std::string& text) {
            std::lock_guard lock(mutex_);
            lines_.push_back(text);
        });
        // The devices' side: the group and port the probe goes to, and a
        // socket of a device that answers from 127.0.0.3:4000.
        group_ = boundUdp("225.0.0.1", 3059);
        ASSERT_GE(group_, 0);
        ip_mreq join{};
        inet_pton(AF_INET, "225.0.0.1", &join.imr_multiaddr);
        inet_pton(AF_INET, "127.0.0.1", &join.imr_interface);
        ASSERT_EQ(setsockopt(group_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join), 0);
        device_ = boundUdp("127.0.0.3", 4000);
        ASSERT_GE(device_, 0);
    }
    void TearDown() override {
        platform::setSystemLogSink({});
        if (group_ >= 0) ::close(group_);
        if (device_ >= 0) ::close(device_);
    }

    // The next probe that reached the group, and where it came from.
    std::string nextProbe(sockaddr_in* from) {
        pollfd p{group_, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return "(none)";
        char buf[256];
        socklen_t len = sizeof *from;
        ssize_t n = ::recvfrom(group_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(from), &len);
        return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
    }
    void answer(const sockaddr_in& to, const std::string& text) {
        ::sendto(device_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // Pumps the main queue until a log line holds TEXT (at most 10 s).
    bool pumpUntilLogged(const std::string& text) {
        auto& queue = fernlink::mainQueue();
        bool expired = false;
        boost::asio::steady_timer guard(queue.context(), 10s);
        guard.async_wait([&](boost::system::error_code ec) { expired = !ec; });
        queue.runUntil([&] { return expired || logged(text); });
        guard.cancel();
        queue.poll();
        return logged(text);
    }
    bool logged(const std::string& text) {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    int group_ = -1;
    int device_ = -1;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST_F(UdpProbe, AnswersOfTwoFieldsOrMoreAreKept) {
    Fernlink_Curl client;
    client.scanByScoutry();
    sockaddr_in from{};
    EXPECT_EQ(nextProbe(&from), "SCOUT&FIND");
    EXPECT_EQ(ntohs(from.sin_port), 3058);

    answer(from, "Veltrix&X20&10.0.0.5");
    answer(from, "no fields here");
    answer(from, std::string("\xff\xfe&\x80", 4));
    ASSERT_TRUE(pumpUntilLogged("Unknown Message"));
    EXPECT_EQ(client.scoutryRet(), "Veltrix&X20&10.0.0.5");
    EXPECT_THAT(lines(), IsSupersetOf({"Socket Ready", "Did Receive Data", "Message: Veltrix&X20&10.0.0.5",
                                       "==> 1 Corvane Product: Veltrix&X20&10.0.0.5", "Message: no fields here",
                                       "Unknown Message: 127.0.0.3:4000"}));
    EXPECT_THAT(lines(), testing::Not(Contains(testing::HasSubstr("Error"))));

    // A new probe starts from an empty answer.
    client.scanByScoutry();
    EXPECT_EQ(client.scoutryRet(), "");
}

TEST_F(UdpProbe, BusyPortIsLoggedAndTheProbeStillSent) {
    int holder = boundUdp("0.0.0.0", 3058);
    ASSERT_GE(holder, 0);
    Fernlink_Curl client;
    client.scanByScoutry();
    EXPECT_TRUE(logged("Error binding to port: "));
    sockaddr_in from{};
    EXPECT_EQ(nextProbe(&from), "SCOUT&FIND");
    ::close(holder);

    // Each probe releases the previous socket before binding: the second
    // binds port 3058 while the first had it.
    lines_.clear();
    client.scanByScoutry();
    client.scanByScoutry();
    EXPECT_FALSE(logged("Error binding"));
    nextProbe(&from);
    EXPECT_EQ(nextProbe(&from), "SCOUT&FIND");
    answer(from, "Veltrix&X30");
    ASSERT_TRUE(pumpUntilLogged("Corvane Product"));
    EXPECT_EQ(client.scoutryRet(), "Veltrix&X30");
}

}  // namespace
