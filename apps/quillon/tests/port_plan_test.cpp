/*
 * Checks port planning on plain integers and strings: stepping to the next port of a service's
 * range, searching a range for a free port, and parsing port text. No socket is opened, because
 * the search asks a probe passed in by the caller, here a lambda over a set.
 */
#include "apps/quillon/port_plan.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using quillon::portRange;

TEST(PortPlan, NextCandidateWrapsWithinEachRange) {
    struct Row {
        const char* service;
        int port, next;
    } rows[] = {
        {"waitress", 9350, 9351}, {"waitress", 9400, 9401}, {"waitress", 9401, 9350},
        {"nginx", 9300, 9301},    {"nginx", 9349, 9350},    {"nginx", 9350, 9300},
        {"websocket", 9548, 9549}, {"websocket", 9549, 9500}, {"websocket", 9600, 9500},
    };
    // A port at the end of its range, or outside it, goes to the range's start: websocket's 9549
    // and 9600 both give 9500.
    for (const auto& r : rows)
        EXPECT_EQ(quillon::nextCandidate(portRange(r.service), r.port), r.next) << r.service << " " << r.port;
    EXPECT_THROW(portRange("ftp"), std::out_of_range);
}

TEST(PortPlan, WebsocketSearchTakesTheFirstFreePort) {
    const auto& ws = portRange("websocket");
    std::set<int> taken = {9500, 9501, 9503};
    std::set<int> asked;
    auto probe = [&](int p) { asked.insert(p); return taken.count(p) == 0; };
    EXPECT_EQ(quillon::firstFreePort(ws, probe), 9502);
    EXPECT_EQ(asked, (std::set<int>{9500, 9501, 9502}));

    // With the whole range taken, the search must ask about 9549 - 9500 + 1 = 50 distinct ports
    // and then give up.
    for (int p = ws.first; p <= ws.last; ++p) taken.insert(p);
    asked.clear();
    EXPECT_EQ(quillon::firstFreePort(ws, probe), std::nullopt);
    EXPECT_EQ(asked.size(), 50u);
    EXPECT_EQ(*asked.rbegin(), 9549);
}

TEST(PortPlan, ParsePortAcceptsOnlyTcpPorts) {
    EXPECT_EQ(quillon::parsePort("9300"), 9300);
    EXPECT_EQ(quillon::parsePort("65535"), 65535);
    for (const char* bad : {"", "0", "65536", "-1", "93a", " 9300", "99999999999999"})
        EXPECT_EQ(quillon::parsePort(bad), std::nullopt) << bad;
}

}  // namespace
