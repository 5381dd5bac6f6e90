/*
 * Checks how listening TCP ports and running processes are read from Linux, through /proc and
 * through netlink socket diagnostics. Sample tables and hand-built netlink datagrams go straight
 * to the parsers, while real sockets and forked children put the readers to the test against the
 * running kernel. Tests that open ports first enter a private network, so that the ports they see
 * are their own, and are skipped where that is not possible.
 */
#include "platform/procfs/listening_ports.h"
#include "platform/procfs/process_table.h"
#include "testing/private_network.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(ListeningPorts, TableRowsInListenStateOnly) {
    // Ports follow the colon in hexadecimal, and state 0A means listening. Row 0 gives 0x2454 =
    // 9300, and row 2, with its longer IPv6 address, gives 0x251C = 9500. Row 1 is in state 01, an
    // established connection, and is left out; the heading and the broken row are passed over.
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
    // Binds a TCP socket to the loopback address and listens only when asked, so the two sockets
    // below differ in nothing but port and state. The caller closes the descriptor.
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
    // 950 is the beginning of 9500, so a comparison of text instead of whole numbers would wrongly
    // find it.
    EXPECT_FALSE(platform::isTcpPortListening(950));
    close(listener);
    close(bound);
    EXPECT_FALSE(platform::isTcpPortListening(9500));
}

// Listening, connected, closing and closed sockets over both families: netlink
// and the /proc tables agree, and see only the listeners.
TEST(ListeningPorts, NetlinkAndProcTablesAgreeInEveryState) {
    if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
    // Fills the storage for one family and returns the size of the address really used, which bind
    // and connect need beside the pointer.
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
    // connect returns as soon as the kernel has completed the handshake; the connection then waits
    // in the listener's backlog. That is why one thread can connect first and accept afterwards.
    auto connectTo = [&](int family, int port) {
        int s = socket(family, SOCK_STREAM, 0);
        sockaddr_storage a;
        socklen_t n = address(family, port, a);
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), n), 0) << port;
        return s;
    };
    // Both sources must succeed before their sets are compared. A failed ASSERT leaves only this
    // lambda, not the test, but it does keep the empty optionals from being dereferenced.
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
        // The families use separate ports, so the expected set shows that each was read: 9600 can
        // come only from IPv4 and 9700 only from IPv6.
        const int base = family == AF_INET ? 9600 : 9700;
        const int listening = listener(family, base);        // stays listening
        int client = connectTo(family, base);                // established, both ends
        int server = accept(listening, nullptr, nullptr);
        int closing = connectTo(family, base);               // the client's end closes: FIN_WAIT
        int closingPeer = accept(listening, nullptr, nullptr);  // CLOSE_WAIT on the server's side
        // The accepted end stays open, so this connection remains half closed while the ports are
        // compared below.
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
    // An empty set is a successful reading too: both sources must still return a value, now
    // without any ports. Connections that linger after the closing do not count as listeners.
    agree({});
}

TEST(ProcessTable, ListsThisProcessByItsArgv0) {
    auto all = platform::runningProcesses();
    ASSERT_TRUE(all);
    auto self = std::find_if(all->begin(), all->end(), [](auto& p) { return p.pid == getpid(); });
    ASSERT_NE(self, all->end());
    EXPECT_NE(self->executable.find("platform_tests"), std::string::npos) << self->executable;
    // The lookup of one process must agree with its entry in the full list.
    EXPECT_EQ(platform::processExecutable(getpid()), self->executable);
    EXPECT_FALSE(platform::processGone(getpid()));
    // Ids that name no process give no value instead of an empty name.
    EXPECT_FALSE(platform::processExecutable(0));
    EXPECT_FALSE(platform::processExecutable(-1));
    auto line = platform::processCommandLine(getpid());
    ASSERT_TRUE(line);
    // The command line begins with argv[0], the same text that the list gives as the executable.
    EXPECT_EQ(line->substr(0, self->executable.size()), self->executable);
    // Its owner and its program file, whatever argv[0] says.
    EXPECT_EQ(platform::processOwner(getpid()), getuid());
    // The image is the path of the program file itself, so it is compared with the resolved
    // /proc/self/exe and not with argv[0].
    EXPECT_EQ(platform::processImage(getpid()), std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_FALSE(platform::processOwner(-1));
    EXPECT_FALSE(platform::processImage(0));
}

TEST(ProcessTable, GivesEachProcessStateAndParentUntilItIsReaped) {
    auto ids = platform::processIds();
    ASSERT_TRUE(ids);
    EXPECT_TRUE(std::is_sorted(ids->begin(), ids->end()));
    EXPECT_NE(std::find(ids->begin(), ids->end(), getpid()), ids->end());
    auto self = platform::processStatus(getpid());
    ASSERT_TRUE(self);
    // A process that reads its own status is on a processor at that moment, so the state has to be
    // 'R'.
    EXPECT_EQ(self->state, 'R');
    EXPECT_EQ(self->parent, getppid());
    EXPECT_EQ(self->session, getsid(0));
    // Linux keeps at most 15 characters of this name. "platform_tests" has 14 and so arrives
    // whole.
    EXPECT_EQ(self->name, "platform_tests");

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);  // ended, not reaped
    // A zombie still has its entry in /proc, with state and parent, and stays in the list of ids
    // until it is reaped.
    auto zombie = platform::processStatus(child);
    ASSERT_TRUE(zombie);
    EXPECT_EQ(zombie->state, 'Z');
    EXPECT_EQ(zombie->parent, getpid());
    EXPECT_FALSE(platform::processExecutable(child));  // a zombie's arguments are gone, as in the list
    ids = platform::processIds();
    EXPECT_NE(std::find(ids->begin(), ids->end(), child), ids->end());
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    // Reaping removes the entry from /proc, so the same calls now give no value.
    EXPECT_FALSE(platform::processStatus(child));
    EXPECT_FALSE(platform::processOwner(child));
}

}  // namespace

namespace {

// One netlink message of TYPE and SEQUENCE; a SOCK_DIAG_BY_FAMILY one carries
// a socket of STATE on PORT.
std::string diagMessage(std::uint16_t type, std::uint32_t sequence, int state = TCP_LISTEN, int port = 0) {
    // The body stays empty for types other than the two below, so an NLMSG_DONE message is a bare
    // header of 16 bytes.
    std::string body;
    if (type == SOCK_DIAG_BY_FAMILY) {
        inet_diag_msg diag{};
        diag.idiag_family = AF_INET;
        diag.idiag_state = static_cast<std::uint8_t>(state);
        // The port is stored in network byte order, as the kernel reports it.
        diag.id.idiag_sport = htons(static_cast<std::uint16_t>(port));
        body.assign(reinterpret_cast<const char*>(&diag), sizeof diag);
    } else if (type == NLMSG_ERROR) {
        nlmsgerr error{};
        // Netlink reports an error as a negative errno value.
        error.error = -EPERM;
        body.assign(reinterpret_cast<const char*>(&error), sizeof error);
    }
    nlmsghdr header{};
    // The length covers header and body but not the padding added below.
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(body.size()));
    header.nlmsg_type = type;
    header.nlmsg_seq = sequence;
    std::string message(reinterpret_cast<const char*>(&header), sizeof header);
    message += body;
    // Pads with zero bytes to a multiple of four. Messages can then be joined by plain
    // concatenation, with the next header starting where a reader looks for it.
    message.resize(NLMSG_ALIGN(message.size()));
    return message;
}

}  // namespace

TEST(ListeningPorts, NetlinkDatagramsFromTheKernelAloneAndWhole) {
    using platform::DiagReply;
    // Sequence 2 is the request that the reader is told to expect below; messages with another
    // number belong to someone else.
    const std::string listener = diagMessage(SOCK_DIAG_BY_FAMILY, 2, TCP_LISTEN, 8443);
    const std::string connected = diagMessage(SOCK_DIAG_BY_FAMILY, 2, TCP_ESTABLISHED, 9000);
    const std::string done = diagMessage(NLMSG_DONE, 2);
    // One datagram with its sender and the expected outcome. Sender 0 is the kernel. A datagram
    // from 4242 is ignored as a whole, so even its closing message does not end the exchange and
    // the reply stays More. When the last message is cut short, the complete listener in front of
    // it is not reported either: a failed datagram adds no ports.
    struct Case {
        const char* name;
        std::string datagram;
        std::uint32_t sender;
        DiagReply reply;
        std::set<int> ports;
    } cases[] = {
        {"a part, more to come", listener + connected, 0, DiagReply::More, {8443}},
        {"the last part", listener + done, 0, DiagReply::Done, {8443}},
        {"another request's messages", diagMessage(SOCK_DIAG_BY_FAMILY, 10, TCP_LISTEN, 22) + done, 0,
         DiagReply::Done, {}},
        {"a refusal", diagMessage(NLMSG_ERROR, 2), 0, DiagReply::Failed, {}},
        {"from another process", listener + done, 4242, DiagReply::More, {}},
        {"the last message cut short", listener + done.substr(0, 8), 0, DiagReply::Failed, {}},
        {"a socket record cut short", listener.substr(0, NLMSG_HDRLEN + 8), 0, DiagReply::Failed, {}},
    };
    for (auto& c : cases) {
        // The cut leaves 16 + 8 = 24 bytes, but the header still states the old length. Setting it
        // to 24 makes the message itself complete and leaves only the socket record too short, so
        // this case differs from the one of a message cut short.
        if (c.name == std::string("a socket record cut short")) {
            auto* header = reinterpret_cast<nlmsghdr*>(c.datagram.data());
            header->nlmsg_len = static_cast<std::uint32_t>(c.datagram.size());
        }
        // A fresh set for each case, so the ports compared come from this datagram alone.
        std::set<int> ports;
        EXPECT_EQ(platform::readDiagReply(c.datagram.data(), c.datagram.size(), c.sender, 2, ports), c.reply)
            << c.name;
        EXPECT_EQ(ports, c.ports) << c.name;
    }
}
