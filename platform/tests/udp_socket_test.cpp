// The UDP socket with delegate callbacks, on loopback inside a private
// network namespace.
#include "platform/main_queue.h"
#include "platform/net/udp_socket.h"
#include "testing/private_network.h"

#include <boost/asio/steady_timer.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Turns each delegate call into an entry that the tests can compare, with failures kept as "tag:
// reason". The sockets are given a reference to it, so the tests declare recorders before sockets
// and they are destroyed after them.
struct Recorder : platform::UdpSocketDelegate {
    void udpSocket(platform::UdpSocket&, const std::string& data, const platform::UdpAddress& from,
                   void* filterContext) override {
        std::string host;
        uint16_t port = 0;
        platform::UdpSocket::getHost(&host, &port, from);
        received.push_back(data + " from " + host + ":" + std::to_string(port) + (filterContext ? " filtered" : ""));
    }
    void udpSocketDidSendData(platform::UdpSocket&, long tag) override { sent.push_back(tag); }
    void udpSocketDidNotSendData(platform::UdpSocket&, long tag, const std::string& error) override {
        failed.push_back(std::to_string(tag) + ": " + error);
    }
    std::vector<std::string> received;
    std::vector<long> sent;
    std::vector<std::string> failed;
};

// Gives each test its own queue, and with it the pump that delivers the socket callbacks. As a
// member, the queue outlives the sockets that a test body creates on it.
class UdpSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so no port is bound outside the
        // private network.
        if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
    }
    // Pumps the queue until DONE holds (at most 10 s).
    bool pumpUntil(const std::function<bool()>& done) {
        bool expired = false;
        boost::asio::steady_timer guard(queue.context(), 10s);
        // A cancelled wait completes with an error, so expired becomes true only when the 10
        // seconds have really passed.
        guard.async_wait([&](boost::system::error_code ec) { expired = !ec; });
        queue.runUntil([&] { return expired || done(); });
        guard.cancel();
        // The timer's handler refers to local variables of this function. cancel only makes it
        // ready to run, so it has to be pumped here, before those variables go out of scope.
        queue.poll();
        return done();
    }

    platform::MainQueue queue;
};

TEST_F(UdpSocketTest, ReceivesSendsAndReportsTags) {
    Recorder a, b;
    platform::UdpSocket receiver(a, queue), sender(b, queue);
    std::string error;
    ASSERT_TRUE(receiver.bindToPort(4100, &error)) << error;
    ASSERT_TRUE(receiver.beginReceiving(&error)) << error;
    ASSERT_TRUE(sender.bindToPort(4101, &error)) << error;
    // A second socket cannot take a port that is in use, and says why.
    EXPECT_FALSE(platform::UdpSocket(b, queue).bindToPort(4100, &error));
    EXPECT_FALSE(error.empty());

    sender.sendData("one", "127.0.0.1", 4100, -1, 3);
    sender.sendData("two", "127.0.0.1", 4100, 0.5, 4);
    // Host names are not looked up: the send fails, and the delegate hears of it under the tag 5.
    sender.sendData("three", "nas.example", 4100, -1, 5);
    // Waits for both datagrams and for a report on each of the three sends, two sent and one
    // failed, since arrivals and reports may come in either order.
    ASSERT_TRUE(pumpUntil([&] { return a.received.size() == 2 && b.sent.size() + b.failed.size() == 3; }));
    EXPECT_EQ(a.received, (std::vector<std::string>{"one from 127.0.0.1:4101", "two from 127.0.0.1:4101"}));
    EXPECT_EQ(b.sent, (std::vector<long>{3, 4}));
    ASSERT_EQ(b.failed.size(), 1u);
    EXPECT_EQ(b.failed[0], "5: not an IPv4 address: nas.example");
}

TEST_F(UdpSocketTest, NothingReachesTheDelegateOnceTheSocketIsGone) {
    Recorder a, b;
    // Held by pointer so that the test can destroy the socket while work for it is still pending.
    auto receiver = std::make_unique<platform::UdpSocket>(a, queue);
    platform::UdpSocket sender(b, queue);
    std::string error;
    ASSERT_TRUE(receiver->bindToPort(4100, &error)) << error;
    ASSERT_TRUE(receiver->beginReceiving(&error)) << error;
    sender.sendData("late", "127.0.0.1", 4100, -1, 1);
    receiver->sendData("to nobody", "127.0.0.1", 4199, -1, 2);
    receiver.reset();  // the datagram waits, unread, and the send report is queued
    // The sender's own report shows that the queue was pumped after the receiver had gone. The
    // poll that follows lets any job still waiting run before the recorder is checked.
    ASSERT_TRUE(pumpUntil([&] { return b.sent.size() == 1; }));
    queue.poll();
    EXPECT_TRUE(a.received.empty());
    EXPECT_TRUE(a.sent.empty());

    // The port is free again.
    platform::UdpSocket again(a, queue);
    EXPECT_TRUE(again.bindToPort(4100, &error)) << error;
}

}  // namespace
