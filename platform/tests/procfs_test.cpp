#include "platform/procfs/listening_ports.h"
#include "platform/procfs/process_table.h"
#include "testing/private_network.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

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
