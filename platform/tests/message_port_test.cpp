/*
 * Checks request and reply exchanges over a named local port: a server runs on a thread of its own
 * while the test thread calls sendPortRequest and looks at the status that comes back. The
 * outcomes told apart are an answer, no server, no answer, a request not sent and a server owned
 * by another user. Further tests cover the caller filter, the size and time limits, the check for
 * ended processes and the making of the lock port's name. What a handler records is read only
 * after a reply or a join, because it is written on the serving thread.
 */
#include "platform/message_port.h"
#include "platform/procfs/process_table.h"
#include "platform/files/unique_fd.h"
#include "testing/other_user.h"
#include "testing/running_port.h"
#include "testing/joined_thread.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Status = platform::PortReply::Status;

// An exchange that succeeds ends as soon as its reply is in, so these long limits cost time only
// when something hangs.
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
    // Client and server are one process here, so the peer that the handler saw must have this
    // process's id and its effective user and group.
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
    // The first server still holds the name, so this gives no server and a reason in error. The
    // request at the end shows that the failed attempt did not disturb the first one.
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
    // The server side turns the same name down with a reason. A Unix socket address on Linux has
    // 108 bytes for its path, well short of these 200 characters.
    std::string error;
    EXPECT_FALSE(platform::MessagePortServer::create(
        std::string(200, 'n'), [](const std::string&, const platform::PeerCredentials&) { return std::nullopt; },
        &error));
    EXPECT_FALSE(error.empty());

    // The server refuses to answer.
    RunningPort silent(uniquePortName("silent"), [](const std::string&, const platform::PeerCredentials&) {
        // A handler declines to answer by returning an empty optional, which is not the same as an
        // empty string. The client then sees NoReply.
        return std::optional<std::string>();
    });
    ASSERT_TRUE(silent.port) << silent.error;
    EXPECT_EQ(platform::sendPortRequest(silent.port->name(), "x", kSend, kReceive).status, Status::NoReply);
}

TEST(MessagePort, PeerFilterDropsCallersBeforeTheirRequest) {
    // handled and asked are plain variables written while the port is served, so they are read
    // only after the join. admit has to be atomic, since the test changes it while the server
    // runs.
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
    // The filter goes in before the serving thread starts, so the first caller already meets it.
    port->setPeerFilter([&](const platform::PeerCredentials& peer) {
        asked.push_back(peer.pid);
        return admit.load();
    });
    std::thread serving([&] { port->run(); });
    // Dropped before its request is read: the drop may come before or after the caller's send.
    const Status dropped = platform::sendPortRequest(port->name(), "x", kSend, kReceive).status;
    EXPECT_TRUE(dropped == Status::NoReply || dropped == Status::SendFailed) << static_cast<int>(dropped);
    // The first call has ended by now, so the change affects the second caller alone: one is
    // refused and one admitted.
    admit = true;
    EXPECT_EQ(platform::sendPortRequest(port->name(), "x", kSend, kReceive).data, "ok");
    port->stop();
    serving.join();
    EXPECT_EQ(handled, 1);
    // The filter was asked once for each of the two connections, while the handler ran for only
    // one of them.
    EXPECT_EQ(asked, (std::vector<pid_t>{::getpid(), ::getpid()}));
}

// The limit is inclusive: exactly kMaxPortMessageSize bytes are answered and one byte more gives
// SendFailed. That differs from a limit set on the server, where the client sees NoReply.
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
    // Zero and negative numbers name no single process; system calls such as kill take them for
    // groups of processes. They count as gone.
    EXPECT_TRUE(platform::processGone(0));
    EXPECT_TRUE(platform::processGone(-1));

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once, without running the exit handlers or flushing the buffers it
    // copied from the test process.
    if (child == 0) _exit(0);
    // Until it is reaped the child is a zombie, which no longer runs.
    siginfo_t info{};
    // WNOWAIT waits for the child to end but does not reap it, so it is surely a zombie at the
    // next check. The waitpid further down is what removes it.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(platform::processGone(child));
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_TRUE(platform::processGone(child));
}

// The variable replaces the identifier, the suffix ".USBFilterPort" is added to whichever one
// applies, and an empty value counts as unset. The environment belongs to the whole process, so
// the test clears the variable at the start and again at the end, to keep it away from other
// tests.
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

namespace {

TEST(MessagePort, ANameTakenByAnotherUserIsNotTalkedTo) {
    // An empty string means that the other user's process can be started here; any other text is
    // the reason shown for skipping.
    if (auto why = testing_support::PortSquatter::unavailable(); !why.empty()) GTEST_SKIP() << why;
    const std::string name = uniquePortName("squatted");
    // The squatter holds the name first and has a plausible answer ready. The client must report
    // Untrusted and hand none of that answer on, which the empty data below confirms.
    testing_support::PortSquatter squatter(name, R"({"method":"acquireLock","lock":"approve"})");
    ASSERT_TRUE(squatter.serving());

    auto reply = platform::sendPortRequest(name, "x", kSend, kReceive);
    EXPECT_EQ(reply.status, Status::Untrusted);
    EXPECT_TRUE(reply.data.empty());
    EXPECT_NE(reply.error.find("of user 65534"), std::string::npos) << reply.error;
    // The holder can also be looked up by the port's name. Both its user and its process id must
    // be those of the squatter, not of this test.
    auto holder = platform::portServer(name);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->uid, testing_support::kOtherUser);
    EXPECT_EQ(holder->pid, squatter.pid());
    // The real server, starting second, says who holds its name.
    std::string error;
    EXPECT_FALSE(platform::MessagePortServer::create(
        name, [](const std::string&, const platform::PeerCredentials&) { return std::nullopt; }, &error));
    EXPECT_NE(error.find("process " + std::to_string(squatter.pid()) + " of user 65534"), std::string::npos) << error;
}

// A caller that connects to the port NAME and sends nothing; not valid when
// it could not connect.
platform::UniqueFd connectOnly(const std::string& name) {
    platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The name goes in after a zero byte, which places it in Linux's abstract socket namespace,
    // where no file is created. The name must fit in the 107 bytes that are left.
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    // In the abstract namespace each byte within the length belongs to the name, so the length
    // must stop at the last character. A 10-character name gives 2 + 1 + 10 = 13; passing sizeof
    // addr would add zero bytes and so mean a different port.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), length) != 0) fd.reset();
    return fd;
}

TEST(MessagePort, IdleCallersHoldUpNobody) {
    RunningPort server(uniquePortName("idle"), [](const std::string& req, const platform::PeerCredentials&) {
        return std::optional<std::string>("ok " + req);
    });
    ASSERT_TRUE(server.port) << server.error;
    // Callers that connect and send nothing, more than the client's receive
    // time-out would allow one after the other at the old ten seconds each.
    std::vector<platform::UniqueFd> idle;
    // The vector keeps the eight connections open to the end of the test, so all of them are still
    // idle when the real request arrives.
    for (int i = 0; i < 8; ++i) {
        idle.push_back(connectOnly(server.port->name()));
        ASSERT_TRUE(idle.back());
    }
    const auto start = std::chrono::steady_clock::now();
    // The receive limit here is 5 seconds instead of kReceive, so a server that waited out the
    // idle callers in turn would fail the test rather than merely slow it down.
    auto reply = platform::sendPortRequest(server.port->name(), "x", kSend, milliseconds(5000));
    ASSERT_EQ(reply.status, Status::Reply) << reply.error;
    EXPECT_EQ(reply.data, "ok x");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(MessagePort, ACallerPastItsDeadlineIsDropped) {
    std::string error;
    auto port = platform::MessagePortServer::create(
        uniquePortName("deadline"), [](const std::string&, const platform::PeerCredentials&) {
            return std::optional<std::string>("late");
        },
        &error);
    ASSERT_TRUE(port) << error;
    // Both limits are set before the serving thread starts, so they hold from the first connection
    // on.
    port->setRequestTimeout(milliseconds(20));
    port->setMaxRequestSize(8);
    // The second function is how the thread's loop is ended: run returns once stop has been
    // called.
    testing_support::JoinedThread serving([&] { port->run(); }, [&] { port->stop(); });
    platform::UniqueFd fd = connectOnly(port->name());
    ASSERT_TRUE(fd);
    char c;
    // recv blocks until the server acts. A result of 0 means that the peer closed the connection
    // without sending a byte; a reply would give 1 and an error -1.
    EXPECT_EQ(::recv(fd.get(), &c, 1, 0), 0);  // closed unanswered once its time is up
    // A request over the size limit gets no reply either.
    EXPECT_EQ(platform::sendPortRequest(port->name(), "123456789", kSend, kReceive).status, Status::NoReply);
    // Eight bytes are exactly at the limit and get an answer, whereas the nine above did not.
    EXPECT_EQ(platform::sendPortRequest(port->name(), "12345678", kSend, kReceive).data, "late");
    port->stop();
    serving.join();
}

}  // namespace
