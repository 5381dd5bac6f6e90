#include "platform/procfs/listening_ports.h"
#include "platform/procfs/process_table.h"
#include "testing/private_network.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(ListeningPorts, TableRowsInListenStateOnly) {
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:2454 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1\n"
        "   1: 0100007F:24B8 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 2\n"
        "   2: 00000000000000000000000001000000:251C 00000000000000000000000000000000:0000 0A 0 0 0 0 0 3\n"
        "   3: garbage\n";
    EXPECT_EQ(platform::parseListeningPorts(table), (std::set<int>{0x2454, 0x251C}));
}

TEST(ListeningPorts, SeesARealListenerButNotABoundSocket) {
    if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
    auto open = [](int port, bool listen) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        if (listen) {
            EXPECT_EQ(::listen(s, 1), 0);
        }
        return s;
    };
    int listener = open(9500, true), bound = open(9501, false);
    EXPECT_TRUE(platform::isTcpPortListening(9500));
    EXPECT_FALSE(platform::isTcpPortListening(9501));
    EXPECT_FALSE(platform::isTcpPortListening(950));
    close(listener);
    close(bound);
    EXPECT_FALSE(platform::isTcpPortListening(9500));
}

// Listening, connected, closing and closed sockets over both families: netlink
// and the /proc tables agree, and see only the listeners.
TEST(ListeningPorts, NetlinkAndProcTablesAgreeInEveryState) {
    if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
    auto address = [](int family, int port, sockaddr_storage& a) -> socklen_t {
        a = {};
        if (family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
            v4->sin_family = AF_INET;
            v4->sin_port = htons(static_cast<uint16_t>(port));
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return sizeof *v4;
        }
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        v6->sin6_addr = in6addr_loopback;
        return sizeof *v6;
    };
    auto listener = [&](int family, int port) {
        int s = socket(family, SOCK_STREAM, 0);
        sockaddr_storage a;
        socklen_t n = address(family, port, a);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), n), 0) << port;
        EXPECT_EQ(listen(s, 4), 0);
        return s;
    };
    auto connectTo = [&](int family, int port) {
        int s = socket(family, SOCK_STREAM, 0);
        sockaddr_storage a;
        socklen_t n = address(family, port, a);
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), n), 0) << port;
        return s;
    };
    auto agree = [](const std::set<int>& expected) {
        auto viaNetlink = platform::netlinkListeningTcpPorts();
        auto viaProc = platform::procListeningTcpPorts();
        ASSERT_TRUE(viaNetlink);
        ASSERT_TRUE(viaProc);
        EXPECT_EQ(*viaNetlink, *viaProc);
        EXPECT_EQ(*viaNetlink, expected);
        EXPECT_EQ(platform::listeningTcpPorts(), expected);
    };
    std::vector<int> open;
    for (int family : {AF_INET, AF_INET6}) {
        const int base = family == AF_INET ? 9600 : 9700;
        const int listening = listener(family, base);        // stays listening
        int client = connectTo(family, base);                // established, both ends
        int server = accept(listening, nullptr, nullptr);
        int closing = connectTo(family, base);               // the client's end closes: FIN_WAIT
        int closingPeer = accept(listening, nullptr, nullptr);  // CLOSE_WAIT on the server's side
        close(closing);
        open.insert(open.end(), {listening, client, server, closingPeer});
        close(listener(family, base + 1));                   // listened, then closed
        int bound = socket(family, SOCK_STREAM, 0);          // bound, never listening
        sockaddr_storage a;
        socklen_t n = address(family, base + 2, a);
        EXPECT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&a), n), 0);
        open.push_back(bound);
    }
    agree({9600, 9700});
    EXPECT_TRUE(platform::isTcpPortListening(9700));
    EXPECT_FALSE(platform::isTcpPortListening(9701));
    for (int s : open) close(s);
    agree({});
}

TEST(ProcessTable, ListsThisProcessByItsArgv0) {
    auto all = platform::runningProcesses();
    ASSERT_TRUE(all);
    auto self = std::find_if(all->begin(), all->end(), [](auto& p) { return p.pid == getpid(); });
    ASSERT_NE(self, all->end());
    EXPECT_NE(self->executable.find("platform_tests"), std::string::npos) << self->executable;
    EXPECT_FALSE(platform::processGone(getpid()));
}

TEST(ProcessTable, GivesEachProcessStateAndParentUntilItIsReaped) {
    auto ids = platform::processIds();
    ASSERT_TRUE(ids);
    EXPECT_TRUE(std::is_sorted(ids->begin(), ids->end()));
    EXPECT_NE(std::find(ids->begin(), ids->end(), getpid()), ids->end());
    auto self = platform::processStatus(getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->state, 'R');
    EXPECT_EQ(self->parent, getppid());

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);  // ended, not reaped
    auto zombie = platform::processStatus(child);
    ASSERT_TRUE(zombie);
    EXPECT_EQ(zombie->state, 'Z');
    EXPECT_EQ(zombie->parent, getpid());
    ids = platform::processIds();
    EXPECT_NE(std::find(ids->begin(), ids->end(), child), ids->end());
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(platform::processStatus(child));
}

}  // namespace
