#include "platform/message_port.h"
#include "platform/procfs/process_table.h"
#include "testing/running_port.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Status = platform::PortReply::Status;

const milliseconds kSend{10000};
const milliseconds kReceive{60000};

using testing_support::RunningPort;
using testing_support::uniquePortName;

TEST(MessagePort, RoundTripCarriesTheCallersCredentials) {
    platform::PeerCredentials seen;
    RunningPort server(uniquePortName("echo"), [&](const std::string& req, const platform::PeerCredentials& peer) {
        seen = peer;
        return std::optional<std::string>("reply to " + req);
    });
    ASSERT_TRUE(server.port) << server.error;
    // Empty, ordinary and larger-than-one-buffer messages all arrive whole.
    for (const std::string& msg : {std::string("{}"), std::string("{\"a\":1}"), std::string(100000, 'x')}) {
        auto reply = platform::sendPortRequest(server.port->name(), msg, kSend, kReceive);
        ASSERT_EQ(reply.status, Status::Reply) << reply.error;
        EXPECT_EQ(reply.data, "reply to " + msg);
    }
    EXPECT_EQ(seen.pid, ::getpid());
    EXPECT_EQ(seen.uid, ::geteuid());
    EXPECT_EQ(seen.gid, ::getegid());
}

TEST(MessagePort, ASecondServerOfOneNameFailsToBind) {
    const std::string name = uniquePortName("twice");
    RunningPort first(name, [](const std::string&, const platform::PeerCredentials&) {
        return std::optional<std::string>("first");
    });
    ASSERT_TRUE(first.port) << first.error;
    std::string error;
    auto second = platform::MessagePortServer::create(
        name, [](const std::string&, const platform::PeerCredentials&) { return std::optional<std::string>("2"); },
        &error);
    EXPECT_FALSE(second);
    EXPECT_NE(error.find("already served"), std::string::npos) << error;
    EXPECT_EQ(platform::sendPortRequest(name, "x", kSend, kReceive).data, "first");
}

TEST(MessagePort, ClientOutcomesWithoutAnAnswer) {
    // Nobody serves the name.
    auto none = platform::sendPortRequest(uniquePortName("nobody"), "x", kSend, kReceive);
    EXPECT_EQ(none.status, Status::NoPort);
    EXPECT_FALSE(none.error.empty());

    // A name no socket address can hold.
    EXPECT_EQ(platform::sendPortRequest(std::string(200, 'n'), "x", kSend, kReceive).status, Status::NoPort);
    std::string error;
    EXPECT_FALSE(platform::MessagePortServer::create(
        std::string(200, 'n'), [](const std::string&, const platform::PeerCredentials&) { return std::nullopt; },
        &error));
    EXPECT_FALSE(error.empty());

    // The server refuses to answer.
    RunningPort silent(uniquePortName("silent"), [](const std::string&, const platform::PeerCredentials&) {
        return std::optional<std::string>();
    });
    ASSERT_TRUE(silent.port) << silent.error;
    EXPECT_EQ(platform::sendPortRequest(silent.port->name(), "x", kSend, kReceive).status, Status::NoReply);
}

TEST(MessagePort, PeerFilterDropsCallersBeforeTheirRequest) {
    int handled = 0;
    std::string error;
    auto port = platform::MessagePortServer::create(
        uniquePortName("filter"),
        [&](const std::string&, const platform::PeerCredentials&) {
            ++handled;
            return std::optional<std::string>("ok");
        },
        &error);
    ASSERT_TRUE(port) << error;
    std::atomic<bool> admit{false};
    std::vector<pid_t> asked;
    port->setPeerFilter([&](const platform::PeerCredentials& peer) {
        asked.push_back(peer.pid);
        return admit.load();
    });
    std::thread serving([&] { port->run(); });
    EXPECT_EQ(platform::sendPortRequest(port->name(), "x", kSend, kReceive).status, Status::NoReply);
    admit = true;
    EXPECT_EQ(platform::sendPortRequest(port->name(), "x", kSend, kReceive).data, "ok");
    port->stop();
    serving.join();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(asked, (std::vector<pid_t>{::getpid(), ::getpid()}));
}

TEST(MessagePort, RequestSizeLimitHoldsAtTheClient) {
    bool called = false;
    RunningPort server(uniquePortName("big"), [&](const std::string&, const platform::PeerCredentials&) {
        called = true;
        return std::optional<std::string>("ok");
    });
    ASSERT_TRUE(server.port) << server.error;
    // The client refuses to send it at all...
    EXPECT_EQ(platform::sendPortRequest(server.port->name(), std::string(platform::kMaxPortMessageSize + 1, 'x'),
                                        kSend, kReceive)
                  .status,
              Status::SendFailed);
    // ...and the largest allowed one goes through.
    EXPECT_EQ(platform::sendPortRequest(server.port->name(), std::string(platform::kMaxPortMessageSize, 'x'),
                                        kSend, kReceive)
                  .status,
              Status::Reply);
    EXPECT_TRUE(called);
}

// The lock service frees the lock of a holder that has ended by this test.
TEST(MessagePort, ProcessGoneCountsZombiesAndReapedChildren) {
    EXPECT_FALSE(platform::processGone(::getpid()));
    EXPECT_TRUE(platform::processGone(0));
    EXPECT_TRUE(platform::processGone(-1));

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    // Until it is reaped the child is a zombie, which no longer runs.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(platform::processGone(child));
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(platform::processGone(child));
}

TEST(MessagePort, LockPortNameComesFromOneIdentifier) {
    ::unsetenv("CORVANE_LOCK_PORT_ID");
    EXPECT_EQ(platform::lockPortIdentifier(), "com.corvane.corvaneutility");
    EXPECT_EQ(platform::usbLockPortName(), "com.corvane.corvaneutility.USBFilterPort");
    ::setenv("CORVANE_LOCK_PORT_ID", "org.example.other", 1);
    EXPECT_EQ(platform::usbLockPortName(), "org.example.other.USBFilterPort");
    ::setenv("CORVANE_LOCK_PORT_ID", "", 1);
    EXPECT_EQ(platform::usbLockPortName(), "com.corvane.corvaneutility.USBFilterPort");
    ::unsetenv("CORVANE_LOCK_PORT_ID");
}

}  // namespace
