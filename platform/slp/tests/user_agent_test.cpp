// The user agent against the independent service agent (slp-sa.py) and
// against hand-made responders, each test in a private network namespace.
#include "platform/slp/exchange.h"
#include "platform/slp/handle.h"
#include "platform/time/clock.h"
#include "testing/private_network.h"
#include "testing/slp_agent.h"

#include <slp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::UnorderedElementsAre;
using testing_support::SlpAgent;
using namespace std::chrono_literals;

// What the callbacks below record, passed to them as the cookie. Keeping codes apart from items
// lets a test see the closing call, which carries a code but no text.
struct Found {
    std::vector<std::string> items;  // URLs or attribute lists
    std::vector<SLPError> codes;     // every call's code
    bool stopAfterFirst = false;
};

// URL is null on the closing or error call, so that call adds a code only. With stopAfterFirst
// set, the very first call already asks for the end of the search.
SLPBoolean onUrl(SLPHandle, const char* url, unsigned short, SLPError code, void* cookie) {
    auto* f = static_cast<Found*>(cookie);
    f->codes.push_back(code);
    if (url) f->items.emplace_back(url);
    return f->stopAfterFirst ? SLP_FALSE : SLP_TRUE;
}

SLPBoolean onAttrs(SLPHandle, const char* attrs, SLPError code, void* cookie) {
    auto* f = static_cast<Found*>(cookie);
    f->codes.push_back(code);
    if (attrs) f->items.emplace_back(attrs);
    return f->stopAfterFirst ? SLP_FALSE : SLP_TRUE;
}

std::string url(const std::string& address) { return "service:cellhive://" + address; }

class SlpUserAgent : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here keeps the test body from running, but TearDown still runs; handle_ is then
        // null, which SLPClose ignores.
        if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
        // The configuration file is read once, at the first use of a property, so this has to come
        // before the calls below. The empty device keeps the machine's own settings out of the
        // tests.
        setenv("CORVANE_SLP_CONF", "/dev/null", 1);
        // Short rounds keep the tests quick; the waits themselves are the
        // subject of the tests on a manual clock below.
        SLPSetProperty("net.slp.multicastTimeouts", "600,600,600");
        // The property table outlives a single test and some tests change these values, so they
        // are set again for each one. Three rounds of 600 ms just fill the 1800 ms.
        SLPSetProperty("net.slp.multicastMaximumWait", "1800");
        SLPSetProperty("net.slp.unicastTimeouts", "150,150,600");
        SLPSetProperty("net.slp.unicastMaximumWait", "1500");
        ASSERT_EQ(SLPOpen("en", SLP_FALSE, &handle_), SLP_OK);
    }
    void TearDown() override { SLPClose(handle_); }

    SLPHandle handle_ = nullptr;
};

// The first two agents answer round one, the late one after 150 ms of its 600 ms. The third
// answers only round two. Round three finds no new agent and ends the search.
TEST_F(SlpUserAgent, ThreeRespondersOneOnlyInTheSecondRound) {
    SlpAgent plain("127.0.0.2", {url("127.0.0.2")}, "(WWN=2)");
    SlpAgent late("127.0.0.3", {url("127.0.0.3")}, "(WWN=3)", {"--delay", "150"});
    SlpAgent second("127.0.0.4", {url("127.0.0.4")}, "(WWN=4)", {"--second-round"});
    ASSERT_TRUE(plain.ready() && late.ready() && second.ready());

    Found found;
    EXPECT_EQ(SLPFindSrvs(handle_, "cellhive", nullptr, nullptr, onUrl, &found), SLP_OK);
    EXPECT_THAT(found.items, UnorderedElementsAre(url("127.0.0.2"), url("127.0.0.3"), url("127.0.0.4")));
    EXPECT_EQ(found.codes.back(), SLP_LAST_CALL);
    // Three URLs with SLP_OK and one closing call.
    EXPECT_EQ(found.codes.size(), 4u);

    // The second round named the first two; a third round brought no one new.
    auto seen = second.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_THAT(seen[0], testing::HasSubstr("mcast=1 prlist= "));
    // Replies may come in either order, so both orders of the list are accepted.
    EXPECT_THAT(seen[1], testing::AnyOf(testing::HasSubstr("prlist=127.0.0.2,127.0.0.3 "),
                                        testing::HasSubstr("prlist=127.0.0.3,127.0.0.2 ")));
    EXPECT_THAT(seen[2], testing::HasSubstr("127.0.0.4"));
}

TEST_F(SlpUserAgent, DuplicateUrlDeliveredOnceOnEveryMulticastInterface) {
    // With lo multicast-capable, the request leaves by its address.
    ASSERT_TRUE(testing_support::runIp({"link", "set", "lo", "multicast", "on"}));
    EXPECT_THAT(slp::multicastInterfaces(), ElementsAre("127.0.0.1"));

    const std::string shared = "service:cellhive://10.0.0.9";
    // The shared URL comes in twice from one agent and once more from another. It must be
    // delivered once, so the duplicate check has to work on URLs across agents and not only on who
    // answered.
    SlpAgent twice("127.0.0.2", {shared}, "", {"--duplicate"});
    SlpAgent other("127.0.0.3", {shared, url("127.0.0.3")}, "");
    ASSERT_TRUE(twice.ready() && other.ready());

    Found found;
    EXPECT_EQ(SLPFindSrvs(handle_, "service:cellhive", "", "", onUrl, &found), SLP_OK);
    EXPECT_THAT(found.items, UnorderedElementsAre(shared, url("127.0.0.3")));
}

// "net.slp.interfaces" keeps a scan to the interfaces it lists: an address
// list that names nothing usable sends nothing at all.
TEST_F(SlpUserAgent, TheInterfaceSettingKeepsTheScanToItsAddresses) {
    // The setting belongs to the whole process, so a destructor resets it even when an ASSERT
    // leaves the test early; otherwise later tests would search on the wrong interfaces.
    struct Restore {
        ~Restore() { SLPSetProperty("net.slp.interfaces", ""); }
    } restore;
    SlpAgent agent("127.0.0.2", {url("127.0.0.2")}, "(WWN=2)");
    ASSERT_TRUE(agent.ready());

    SLPSetProperty("net.slp.interfaces", " 10.9.9.9, lo,127.0.0.1,10.9.9.9");
    EXPECT_THAT(slp::multicastInterfaces(), ElementsAre("10.9.9.9", "127.0.0.1"));

    SLPSetProperty("net.slp.interfaces", "lo");
    EXPECT_THAT(slp::multicastInterfaces(), ElementsAre("none"));
    Found none;
    // The result is not checked here; what matters is that the agent saw no request, so a list
    // without a usable address does not fall back to searching everywhere.
    SLPFindSrvs(handle_, "cellhive", nullptr, nullptr, onUrl, &none);
    EXPECT_TRUE(none.items.empty());
    EXPECT_TRUE(agent.requests().empty());

    // Loopback alone, even where it is not marked multicast-capable.
    ASSERT_TRUE(testing_support::runIp({"link", "set", "lo", "multicast", "off"}));
    SLPSetProperty("net.slp.interfaces", "127.0.0.1");
    Found found;
    EXPECT_EQ(SLPFindSrvs(handle_, "cellhive", nullptr, nullptr, onUrl, &found), SLP_OK);
    EXPECT_THAT(found.items, ElementsAre(url("127.0.0.2")));
}

// With waits of 150, 150 and 600 ms the request goes out at 0, 150 and 300 ms. The agent drops the
// first two and answers the third, well within the 1500 ms allowed.
TEST_F(SlpUserAgent, UnicastRepeatsPastTwoDroppedRequests) {
    SlpAgent agent("127.0.0.2", {url("127.0.0.2")}, "(WWN=2)", {"--drop", "2"});
    ASSERT_TRUE(agent.ready());
    ASSERT_EQ(SLPAssociateIP(handle_, "127.0.0.2"), SLP_OK);

    Found found;
    EXPECT_EQ(SLPFindAttrs(handle_, "service:cellhive", nullptr, "", onAttrs, &found), SLP_OK);
    EXPECT_THAT(found.items, ElementsAre("(WWN=2)"));
    EXPECT_THAT(found.codes, ElementsAre(SLP_OK, SLP_LAST_CALL));

    // Three sends of one request: the XID stays, no multicast flag.
    auto seen = agent.requests();
    ASSERT_EQ(seen.size(), 3u);
    // The part of the agent's log line before " mcast" holds the XID; comparing it across the
    // lines shows that a repeat is the same request and not a new one.
    const std::string xid = seen[0].substr(0, seen[0].find(" mcast"));
    for (const auto& line : seen) EXPECT_THAT(line, testing::StartsWith(xid + " mcast=0 prlist= "));
}

// The agent marks its datagram replies as overflowed, so the full answer has to be fetched by TCP.
// Both ways of asking are tried on the same handle: multicast first, then unicast once
// SLPAssociateIP has bound it.
TEST_F(SlpUserAgent, OverflowedRepliesAreFetchedOverTcp) {
    SlpAgent agent("127.0.0.2", {url("127.0.0.2")}, "(WWN=2),(model=X)", {"--overflow"});
    ASSERT_TRUE(agent.ready());

    Found multicast;
    EXPECT_EQ(SLPFindSrvs(handle_, "cellhive", nullptr, nullptr, onUrl, &multicast), SLP_OK);
    EXPECT_THAT(multicast.items, ElementsAre(url("127.0.0.2")));

    ASSERT_EQ(SLPAssociateIP(handle_, "127.0.0.2"), SLP_OK);
    Found unicast;
    EXPECT_EQ(SLPFindAttrs(handle_, url("127.0.0.2").c_str(), nullptr, nullptr, onAttrs, &unicast), SLP_OK);
    EXPECT_THAT(unicast.items, ElementsAre("(WWN=2),(model=X)"));
}

// Two agents listen but the request names the URL of one, so only its attributes may arrive. A
// stop asked for by the callback is not an error: the call still returns SLP_OK.
TEST_F(SlpUserAgent, AttributesOfOneUrlAndAStoppingCallback) {
    SlpAgent a("127.0.0.2", {url("127.0.0.2")}, "(WWN=2)");
    SlpAgent b("127.0.0.3", {url("127.0.0.3")}, "(WWN=3)");
    ASSERT_TRUE(a.ready() && b.ready());

    Found found;
    found.stopAfterFirst = true;
    EXPECT_EQ(SLPFindAttrs(handle_, url("127.0.0.3").c_str(), nullptr, "", onAttrs, &found), SLP_OK);
    EXPECT_THAT(found.items, ElementsAre("(WWN=3)"));
    EXPECT_THAT(found.codes, ElementsAre(SLP_OK));  // no last call after a stop
    EXPECT_EQ(b.requests().size(), 1u);             // and no second round
}

// With unicast there is one agent to ask, so its refusal of the scope is the result. The caller
// gets the same code twice, once through the callback and once as the return value, and no
// SLP_LAST_CALL follows.
TEST_F(SlpUserAgent, UnicastErrorReplyReachesTheCaller) {
    SlpAgent agent("127.0.0.2", {url("127.0.0.2")}, "");
    ASSERT_TRUE(agent.ready());
    ASSERT_EQ(SLPAssociateIP(handle_, "127.0.0.2"), SLP_OK);
    Found found;
    EXPECT_EQ(SLPFindSrvs(handle_, "cellhive", "ELSEWHERE", nullptr, onUrl, &found), SLP_SCOPE_NOT_SUPPORTED);
    EXPECT_THAT(found.codes, ElementsAre(SLP_SCOPE_NOT_SUPPORTED));
}

// A UDP socket of the test's own on ADDRESS:427 that plays the agent.
int boundSocket(const char* address) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(427);
    inet_pton(AF_INET, address, &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string srvRply(uint16_t xid, const std::string& u, size_t lengthField = 0) {
    // The explicit 7 is needed because the literal starts with a zero byte, at which a plain C
    // string would end. The bytes are error code 0, one URL, a reserved byte and a lifetime of 60
    // seconds; the URL's length, its text and a zero count of authentication blocks follow.
    std::string body = std::string("\0\0\0\1\0\0\x3c", 7) + char(u.size() >> 8) + char(u.size() & 0xFF) + u + '\0';
    size_t total = 16 + body.size();
    size_t field = lengthField ? lengthField : total;
    std::string m = {2, 2, 0, char(field >> 8), char(field & 0xFF), 0, 0, 0, 0, 0, char(xid >> 8), char(xid & 0xFF),
                     0, 2, 'e', 'n'};
    return m + body;
}

// Three bad replies arrive ahead of the good one. Each must be passed over without ending the
// wait, or the last one would never be read.
TEST_F(SlpUserAgent, TruncatedAndWrongXidRepliesAreIgnored) {
    int fd = boundSocket("127.0.0.6");
    ASSERT_GE(fd, 0);
    std::thread responder([fd] {
        char buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // A datagram shorter than the fixed 14-byte SLPv2 header is no request; the XID is read
        // from bytes 10 and 11.
        if (n < 14) return;
        uint16_t xid = static_cast<uint16_t>((uint8_t(buf[10]) << 8) | uint8_t(buf[11]));
        auto send = [&](const std::string& m) {
            ::sendto(fd, m.data(), m.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        };
        send(srvRply(static_cast<uint16_t>(xid + 1), "service:cellhive://wrong-xid"));
        std::string whole = srvRply(xid, "service:cellhive://truncated");
        // The header still states the full length, so the message is 3 bytes short of it.
        send(whole.substr(0, whole.size() - 3));
        // The opposite case: 55 bytes arrive under a header that claims 200.
        send(srvRply(xid, "service:cellhive://long-field", 200));
        send(srvRply(xid, "service:cellhive://right"));
    });
    ASSERT_EQ(SLPAssociateIP(handle_, "127.0.0.6"), SLP_OK);
    Found found;
    EXPECT_EQ(SLPFindSrvs(handle_, "cellhive", nullptr, nullptr, onUrl, &found), SLP_OK);
    responder.join();
    ::close(fd);
    EXPECT_THAT(found.items, ElementsAre("service:cellhive://right"));
}

// Silent agents on a manual clock: how long the agent keeps asking, and how
// often, follows the settings to the millisecond.
class SlpSilentAgent : public SlpUserAgent {
protected:
    // Sockets are real but time is not: each poll looks without waiting, and only when nothing is
    // ready does the clock jump by the whole wait asked for. The functions hold this fixture, so a
    // handle opened with them must be closed before the test ends.
    slp::Timing manualTiming() {
        return slp::Timing{[this] { return clock_.now(); },
                           [this](pollfd* fds, nfds_t n, int ms) {
                               int ready = ::poll(fds, n, 0);
                               if (ready == 0) clock_.advance(std::chrono::milliseconds(ms));
                               return ready;
                           }};
    }
    // The requests waiting on FD, by XID.
    static std::vector<uint16_t> drain(int fd) {
        std::vector<uint16_t> xids;
        char buf[2048];
        ssize_t n;
        // At least 12 bytes are needed to reach the XID. An empty queue gives -1 and ends the
        // loop, as does a shorter datagram.
        while ((n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) >= 12)
            xids.push_back(static_cast<uint16_t>((uint8_t(buf[10]) << 8) | uint8_t(buf[11])));
        return xids;
    }

    // A socket of the test's own in the SLP multicast group on port 427.
    static int groupSocket() {
        int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        int one = 1;
        // Has to be set before bind to let several sockets share the group's port.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(427);
        inet_pton(AF_INET, "239.255.255.253", &a.sin_addr);
        ip_mreq join{};
        inet_pton(AF_INET, "239.255.255.253", &join.imr_multiaddr);
        inet_pton(AF_INET, "127.0.0.1", &join.imr_interface);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    platform::ManualClock clock_;
};

// The fifth send comes at 3750 ms and its wait of 2000 ms is cut to the 1250 ms left, which gives
// exactly 5000 ms. The sixth wait is never reached.
TEST_F(SlpSilentAgent, UnicastGivesUpAtTheMaximumWait) {
    SLPSetProperty("net.slp.unicastTimeouts", "500,750,1000,1500,2000,3000");
    SLPSetProperty("net.slp.unicastMaximumWait", "5000");
    int fd = boundSocket("127.0.0.9");
    ASSERT_GE(fd, 0);
    // A fixed first XID lets the test compare the requests on the socket with a known value.
    SLPHandle h = slp::openHandle("en", manualTiming(), 0x4242);
    ASSERT_EQ(SLPAssociateIP(h, "127.0.0.9"), SLP_OK);

    const auto start = clock_.now();
    Found found;
    EXPECT_EQ(SLPFindSrvs(h, "cellhive", nullptr, nullptr, onUrl, &found), SLP_NETWORK_TIMED_OUT);
    EXPECT_EQ(clock_.now() - start, 5000ms);
    EXPECT_THAT(found.codes, ElementsAre(SLP_NETWORK_TIMED_OUT));
    // Sent at 0, 500, 1250, 2250 and 3750 ms, always with the same XID.
    EXPECT_THAT(drain(fd), ElementsAre(0x4242, 0x4242, 0x4242, 0x4242, 0x4242));
    SLPClose(h);
    ::close(fd);
}

TEST_F(SlpSilentAgent, MulticastRoundsEndOnTheirWaits) {
    struct Case {
        const char* timeouts;
        const char* maximum;
        std::chrono::milliseconds lasts;
        size_t sends;
    };
    // No one answers: the first round and one repeat, unless the maximum
    // wait ends it sooner.
    const Case cases[] = {{"3000", "3000", 3000ms, 1},
                          {"3000,3000,3000,3000,3000", "15000", 6000ms, 2},
                          {"1000,2000", "2500", 2500ms, 2}};
    int fd = groupSocket();
    ASSERT_GE(fd, 0);

    for (const auto& c : cases) {
        SLPSetProperty("net.slp.multicastTimeouts", c.timeouts);
        SLPSetProperty("net.slp.multicastMaximumWait", c.maximum);
        SLPHandle h = slp::openHandle("en", manualTiming(), 7);
        const auto start = clock_.now();
        Found found;
        // Silence is an ordinary result for multicast: SLP_OK and a closing call, where unicast
        // reports a timeout.
        EXPECT_EQ(SLPFindSrvs(h, "cellhive", nullptr, nullptr, onUrl, &found), SLP_OK) << c.timeouts;
        EXPECT_EQ(clock_.now() - start, c.lasts) << c.timeouts;
        EXPECT_EQ(drain(fd).size(), c.sends) << c.timeouts;
        EXPECT_THAT(found.codes, ElementsAre(SLP_LAST_CALL)) << c.timeouts;
        SLPClose(h);
    }
    ::close(fd);
}

TEST_F(SlpSilentAgent, StallingOverflowPeerCostsOneTcpWait) {
    // A peer at 127.0.0.7 answers the multicast request with a burst of
    // overflowed replies, and its TCP port takes connections but never
    // answers on them.
    SLPSetProperty("net.slp.multicastTimeouts", "600,600,600");
    SLPSetProperty("net.slp.multicastMaximumWait", "1800");
    int group = groupSocket();
    ASSERT_GE(group, 0);
    int peer = boundSocket("127.0.0.7");
    ASSERT_GE(peer, 0);
    // The kernel completes connections for a listening socket by itself, so the client connects
    // although no one accepts. Non-blocking mode lets the count at the end stop when the queue is
    // empty.
    int stalled = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(427);
    inet_pton(AF_INET, "127.0.0.7", &a.sin_addr);
    ASSERT_EQ(::bind(stalled, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(stalled, 64), 0);

    std::atomic<bool> answered = false;
    std::thread responder([&] {
        char buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        pollfd p{group, POLLIN, 0};
        ssize_t n = ::poll(&p, 1, 5000) == 1
                        ? ::recvfrom(group, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len)
                        : -1;
        if (n >= 12) {
            // A reply cut down to 18 bytes: the header with the overflow flag 0x80 and the
            // request's own XID, the language "en" and error code 0. It has no URLs, so anything
            // useful would have to come by TCP.
            const std::string overflowed = {2, 2, 0, 0, 18, char(0x80), 0, 0, 0, 0, buf[10], buf[11], 0, 2,
                                            'e', 'n', 0, 0};
            for (int i = 0; i < 20; ++i)
                ::sendto(peer, overflowed.data(), overflowed.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
        // Set even when no request came, or the poll below would spin forever.
        answered = true;
    });
    // The manual clock, once the burst has arrived.
    slp::Timing timing = manualTiming();
    auto manualPoll = timing.poll;
    // Holds the first poll until the burst has been sent. Without this, a poll that finds nothing
    // yet would move the manual clock past the round before the responder's thread had run.
    timing.poll = [&answered, manualPoll](pollfd* fds, nfds_t n, int ms) {
        while (!answered) std::this_thread::yield();
        return manualPoll(fds, n, ms);
    };
    SLPHandle h = slp::openHandle("en", timing, 0x77);
    const auto start = clock_.now();
    Found found;
    EXPECT_EQ(SLPFindSrvs(h, "cellhive", nullptr, nullptr, onUrl, &found), SLP_OK);
    responder.join();
    // One connection, waited on until the scan's end; the rest of the burst
    // neither connects again nor stretches the scan.
    EXPECT_LE(clock_.now() - start, 1800ms + 150ms);
    int connections = 0;
    // Counts the connections still queued on the listening socket by accepting them until none is
    // left.
    for (int c; (c = ::accept(stalled, nullptr, nullptr)) >= 0; ++connections) ::close(c);
    EXPECT_EQ(connections, 1);
    // A reply that could not be fetched yields neither a URL nor an error; the search just closes.
    EXPECT_THAT(found.codes, ElementsAre(SLP_LAST_CALL));
    SLPClose(h);
    ::close(stalled);
    ::close(peer);
    ::close(group);
}

// Refused texts include a leading zero, a hexadecimal part, a part above 255, a missing part, a
// trailing blank and a host name. Some address parsers accept several of these, so the check has
// to be stricter than they are.
TEST(SlpAssociateIP, TakesDottedIPv4Only) {
    SLPHandle h = nullptr;
    ASSERT_EQ(SLPOpen(nullptr, SLP_FALSE, &h), SLP_OK);
    EXPECT_EQ(SLPAssociateIP(h, "10.0.0.5"), SLP_OK);
    for (const char* bad : {"", "localhost", "10.0.0", "10.0.0.5 ", "010.0.0.5", "10.0.0.256", "::1", "0x0a.0.0.5",
                            "10.0.0.5; rm -rf /"})
        EXPECT_EQ(SLPAssociateIP(h, bad), SLP_PARAMETER_BAD) << bad;
    EXPECT_EQ(SLPAssociateIP(h, nullptr), SLP_PARAMETER_BAD);
    SLPClose(h);

    SLPHandle async = nullptr;
    EXPECT_EQ(SLPOpen("en", SLP_TRUE, &async), SLP_NOT_IMPLEMENTED);
    EXPECT_EQ(async, nullptr);
}

}  // namespace
