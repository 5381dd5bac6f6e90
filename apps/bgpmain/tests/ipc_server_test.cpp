#include "apps/bgpmain/ipc_server.h"

#include "apps/bgpmain/bgp_log.h"

#include "platform/message_port.h"
#include "storage/transport/usb_lock_client.h"
#include "testing/other_user.h"
#include "testing/running_port.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

using nlohmann::json;
using tidecore::UsbLockClient;
using tidecore::UsbLockOutcome;

const std::uint8_t kBlock[] = {0xd8, 0xba, 0x01, 0x02};

// Each test serves a lock port of its own.
void useOwnLockPort(const char* what) {
    ::setenv("CORVANE_LOCK_PORT_ID", testing_support::uniquePortName(what).c_str(), 1);
}

// Another process that talks to the lock service when told to. It is forked
// before the service's thread exists, so it runs single-threaded.
class LockPeer {
public:
    // UID, when given, is the user the peer runs as (needs root).
    explicit LockPeer(std::optional<uid_t> uid = std::nullopt) {
        int toPeer[2], fromPeer[2];
        if (::pipe(toPeer) != 0 || ::pipe(fromPeer) != 0) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toPeer[1]);
            ::close(fromPeer[0]);
            if (uid && ::setresuid(*uid, *uid, *uid) != 0) _exit(2);
            serve(toPeer[0], fromPeer[1]);
            _exit(0);
        }
        ::close(toPeer[0]);
        ::close(fromPeer[1]);
        out_ = toPeer[1];
        in_ = fromPeer[0];
    }
    ~LockPeer() { end(); }

    pid_t pid() const { return pid_; }

    // Sends "acquireLock" ('a') or "releaseLock" ('r') once and gives the
    // reply's "lock", or "(no reply)".
    std::string ask(char what) {
        if (::write(out_, &what, 1) != 1) return "(peer gone)";
        std::string answer;
        char c;
        while (::read(in_, &c, 1) == 1 && c != '\n') answer += c;
        return answer;
    }

    // Ends the peer and reaps it.
    void end() {
        if (pid_ <= 0) return;
        ::close(out_);
        ::close(in_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    static void serve(int in, int out) {
        UsbLockClient client;
        char c;
        while (::read(in, &c, 1) == 1) {
            json request = {{"method", c == 'a' ? "acquireLock" : "releaseLock"}, {"pid", ::getpid()},
                            {"command", UsbLockClient::commandText(kBlock, sizeof kBlock)}, {"retry", 0}};
            auto reply = client.sendDict(request);
            std::string line = reply ? reply->value("lock", std::string("(no lock)")) : "(no reply)";
            line += '\n';
            if (::write(out, line.data(), line.size()) < 0) break;
        }
    }

    pid_t pid_ = 0;
    int out_ = -1, in_ = -1;
};

std::string lockWord(const std::optional<json>& reply) {
    return reply ? reply->value("lock", std::string("(no lock)")) : "(no reply)";
}

TEST(IPCServer, OnlyTheHolderReleasesAndAnotherHolderWaits) {
    useOwnLockPort("holder");
    LockPeer peer;
    IPCServer server;
    server.registerIPCMessagePort();
    ASSERT_TRUE(server.isServing());
    EXPECT_EQ(server.LockFlag(), "unlock");

    UsbLockClient client;
    const json release = {{"method", "releaseLock"}, {"pid", ::getpid()}, {"command", ""}, {"retry", 0}};

    EXPECT_EQ(client.acquireUSBLock(kBlock, sizeof kBlock), UsbLockOutcome::Approved);
    EXPECT_EQ(server.LockFlag(), "lock");
    EXPECT_EQ(peer.ask('a'), "reject");
    EXPECT_EQ(peer.ask('r'), "reject");  // not the holder: the lock stays
    EXPECT_EQ(server.LockFlag(), "lock");
    EXPECT_EQ(lockWord(client.sendDict(release)), "approve");
    EXPECT_EQ(server.LockFlag(), "unlock");
    EXPECT_EQ(lockWord(client.sendDict(release)), "eject");
    EXPECT_EQ(peer.ask('a'), "approve");
    EXPECT_EQ(lockWord(client.sendDict({{"method", "acquireLock"}, {"pid", ::getpid()}})), "reject");
    EXPECT_EQ(peer.ask('r'), "approve");
    EXPECT_EQ(server.LockFlag(), "unlock");
}

TEST(IPCServer, AHolderThatEndedNoLongerHoldsTheLock) {
    useOwnLockPort("ended");
    LockPeer peer;
    IPCServer server;
    server.registerIPCMessagePort();
    ASSERT_TRUE(server.isServing());

    ASSERT_EQ(peer.ask('a'), "approve");
    peer.end();
    platform::ManualClock clock;
    UsbLockClient client(std::string(), clock);
    EXPECT_EQ(client.acquireUSBLock(kBlock, sizeof kBlock), UsbLockOutcome::Approved);
    EXPECT_EQ(clock.slept(), std::chrono::nanoseconds(0));  // at the first try
    EXPECT_EQ(server.LockFlag(), "lock");
}

TEST(IPCServer, ALockSetWithoutAHolderHoldsUntilAnyRelease) {
    useOwnLockPort("noholder");
    LockPeer peer;
    IPCServer server;
    server.registerIPCMessagePort();
    ASSERT_TRUE(server.isServing());

    server.setLockFlag("lock");
    for (char step : {'a', 'a'}) EXPECT_EQ(peer.ask(step), "reject");
    EXPECT_EQ(server.LockFlag(), "lock");
    EXPECT_EQ(peer.ask('r'), "approve");
    EXPECT_EQ(server.LockFlag(), "unlock");
    EXPECT_EQ(peer.ask('a'), "approve");
}

TEST(IPCServer, AgainstAHolderTheClientGivesUpAfterItsTries) {
    useOwnLockPort("busy");
    LockPeer peer;
    IPCServer server;
    server.registerIPCMessagePort();
    ASSERT_EQ(peer.ask('a'), "approve");

    platform::ManualClock clock;
    UsbLockClient client(std::string(), clock);
    EXPECT_EQ(client.acquireUSBLock(kBlock, sizeof kBlock), UsbLockOutcome::GaveUp);
    EXPECT_EQ(clock.slept(), (UsbLockClient::kMaxTries - 1) * std::chrono::milliseconds(5));
    // Going on without the lock, its release must not free the holder's lock.
    client.releaseUSBLock(kBlock, sizeof kBlock);
    EXPECT_EQ(server.LockFlag(), "lock");
}

TEST(IPCServer, CallersOfAnotherUserGetNoAnswer) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    useOwnLockPort("user");
    LockPeer stranger(65534);
    IPCServer server;
    server.registerIPCMessagePort();
    EXPECT_EQ(stranger.ask('a'), "(no reply)");
    EXPECT_EQ(server.LockFlag(), "unlock");
}

TEST(IPCServer, ASecondServiceFailsToBindAndTheFirstKeepsItsState) {
    useOwnLockPort("second");
    IPCServer first;
    first.registerIPCMessagePort();
    ASSERT_TRUE(first.isServing());
    UsbLockClient client;
    ASSERT_EQ(client.acquireUSBLock(kBlock, sizeof kBlock), UsbLockOutcome::Approved);

    IPCServer second;
    second.registerIPCMessagePort();
    EXPECT_FALSE(second.isServing());
    EXPECT_EQ(&IPCServer::sharedManager(), &second);
    EXPECT_EQ(lockWord(client.sendDict({{"method", "acquireLock"}})), "reject");
    EXPECT_EQ(first.LockFlag(), "lock");
    EXPECT_EQ(second.LockFlag(), "unlock");
}

TEST(IPCServer, RepliesToEveryKindOfRequest) {
    useOwnLockPort("replies");
    IPCServer server;
    server.registerIPCMessagePort();
    ASSERT_TRUE(server.isServing());
    struct Case {
        const char* request;
        const char* reply;
        const char* flagAfter;
    };
    // Nested past the parse's limit, within the service's request size.
    const std::string deep = "{\"method\":\"releaseLock\",\"x\":" + std::string(1000, '[') + std::string(1000, ']') + "}";
    // In order: each row starts from the flag the row before left.
    const std::vector<Case> cases = {
        {"not json", R"({"method":"none","lock_status":"none"})", "unlock"},
        {R"([1,2])", R"({"method":"none","lock_status":"none"})", "unlock"},
        {R"({"pid":1})", R"({"method":"none","lock_status":"none"})", "unlock"},
        {R"({"method":"releaseLock"})", R"({"method":"releaseLock","lock":"eject","pid":"none","command":"none","retry":"none"})", "unlock"},
        {R"({"method":"acquireLock","pid":4242,"command":"d8 ba ","retry":7})", R"({"method":"acquireLock","lock":"approve","pid":"4242","command":"d8 ba ","retry":"7"})", "lock"},
        {R"({"method":"acquireLock","pid":1,"retry":8})", R"({"method":"acquireLock","lock":"reject","pid":"1","command":"none","retry":"8"})", "lock"},
        {"{\"method\":\"status\",\"pid\":5,\"command\":[1],\"retry\":0}", R"({"method":"none","lock_status":"none","pid":"5","command":[1],"retry":"0"})", "lock"},
        {R"({"method":7,"pid":"x","retry":1.5})", R"({"method":"none","lock_status":"none","pid":"none","command":"none","retry":"1.5"})", "lock"},
        {"garbage", R"({"method":"none","lock_status":"none"})", "lock"},
        {deep.c_str(), R"({"method":"none","lock_status":"none"})", "lock"},
        {R"({"method":"releaseLock","pid":99})", R"({"method":"releaseLock","lock":"approve","pid":"99","command":"none","retry":"none"})", "unlock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        auto reply = platform::sendPortRequest(platform::usbLockPortName(), c.request, std::chrono::seconds(10),
                                               std::chrono::seconds(60));
        ASSERT_EQ(reply.status, platform::PortReply::Status::Reply) << reply.error;
        EXPECT_EQ(json::parse(reply.data), json::parse(c.reply));
        EXPECT_EQ(server.LockFlag(), c.flagAfter);
    }
}

}  // namespace

namespace {

TEST(IPCServer, LogsEachRequestWithTheFlagBeforeAndTheReply) {
    useOwnLockPort("log");
    testing_support::TempDir dir("bgp-ipc-log");
    const std::string log = dir.file("bgpmain.txt");
    bgpmain::startLog(log);
    IPCServer server;
    server.registerIPCMessagePort();
    UsbLockClient client;
    ASSERT_EQ(client.acquireUSBLock(kBlock, sizeof kBlock), UsbLockOutcome::Approved);

    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    for (const char* want : {"[registerIPCMessagePort][debug] registerIPCMessagePort start",
                             "[registerIPCMessagePort][debug] registerIPCMessagePort end, s32Ret = 0",
                             "[ipcCallBack][debug] [ipcCallBack start] inputDict = ",
                             "[[IPCServer sharedManager] LockFlag] = unlock", "[ipcCallBack][debug] [ipcCallBack end], retDict = ",
                             "approve"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

}  // namespace

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(IPCServer, AnotherUsersHoldOfThePortIsNamedAndItsApprovalNotTaken) {
    if (auto why = testing_support::PortSquatter::unavailable(); !why.empty()) GTEST_SKIP() << why;
    useOwnLockPort("squatted");
    testing_support::PortSquatter squatter(platform::usbLockPortName(), R"({"method":"acquireLock","lock":"approve"})");
    ASSERT_TRUE(squatter.serving());
    testing_support::TempDir dir("bgp-ipc-squat");
    const std::string log = dir.file("bgpmain.txt");
    bgpmain::startLog(log);
    IPCServer server;
    server.registerIPCMessagePort();
    EXPECT_FALSE(server.isServing());
    ASSERT_TRUE(server.portHolder());
    EXPECT_EQ(server.portHolder()->uid, testing_support::kOtherUser);
    EXPECT_NE(fileText(log).find("is held by process " + std::to_string(squatter.pid()) + " of another user (65534)"),
              std::string::npos)
        << fileText(log);
    platform::ManualClock clock;
    UsbLockClient client(std::string(), clock);
    EXPECT_EQ(client.acquireUSBLock(kBlock, sizeof kBlock), UsbLockOutcome::NoReply);  // not "approved" by the impostor
    EXPECT_NE(client.lastError().find("of user 65534, not by root or this user"), std::string::npos) << client.lastError();
}

TEST(IPCServer, RefusalsOfAnotherUserAreLoggedAtMostOnceAMinute) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    useOwnLockPort("refusals");
    LockPeer stranger(testing_support::kOtherUser);
    testing_support::TempDir dir("bgp-ipc-refusals");
    const std::string log = dir.file("bgpmain.txt");
    bgpmain::startLog(log);
    IPCServer server;
    platform::ManualClock clock;
    server.setClock(clock);
    server.registerIPCMessagePort();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(stranger.ask('a'), "(no reply)");
    EXPECT_EQ(count(fileText(log), "lock request refused"), 1u);
    clock.advance(IPCServer::kRefusalLogInterval);
    EXPECT_EQ(stranger.ask('a'), "(no reply)");
    const std::string text = fileText(log);
    EXPECT_EQ(count(text, "lock request refused"), 2u);
    EXPECT_NE(text.find("(and 4 more refused since)"), std::string::npos) << text;
}

}  // namespace
