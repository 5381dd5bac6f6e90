// Portal choice and reachability: the choice table on given link states,
// and the probes against real listeners, refusals and a black hole in a
// private network namespace.
#include "appliance/access/tests/appliance_client_fixture.h"
#include "appliance/access/tests/slp_test_settings.h"
#include "platform/files/unique_fd.h"
#include "testing/slp_agent.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>

namespace {

using namespace appliance_client_test;
using std::chrono::steady_clock;

json portal(const char* ip, json speed, const char* status) {
    json p = {{"ip_addr", ip}, {"link_status", status}};
    if (!speed.is_null()) p["linkspeed"] = speed;
    return p;
}

TEST(GetIPList, ChoosesByStateSpeedAsNumberAndPreferredAddress) {
    struct Case {
        const char* name;
        json portals;
        bool highest;
        const char* preferred;
        json ip;      // null: no "ip" in the result
        json status;
    };
    const json three = {portal("10.0.0.1", "1000", "up"), portal("10.0.0.2", "10000", "up"),
                        portal("10.0.0.3", "2500", "up")};
    const Case cases[] = {
        {"highest of 1000, 10000, 2500", three, true, "", "10.0.0.2", "up"},
        {"lowest of 1000, 10000, 2500", three, false, "", "10.0.0.1", "up"},
        {"the preferred candidate wins over speed", three, true, "10.0.0.3", "10.0.0.3", "up"},
        {"a preferred address that is not a candidate does not",
         {portal("10.0.0.1", "1000", "up"), portal("10.0.0.2", "10000", "down")}, true, "10.0.0.2", "10.0.0.1", "up"},
        {"a down portal never ranks above an up one",
         {portal("10.0.0.2", "10000", "down"), portal("10.0.0.3", "2500", "up")}, true, "", "10.0.0.3", "up"},
        {"without candidates the preferred portal, down as it is",
         {portal("10.0.0.1", "None", "up"), portal("10.0.0.2", "1000", "down")}, true, "10.0.0.2", "10.0.0.2", "down"},
        {"without candidates or preference the first portal",
         {portal("10.0.0.1", nullptr, "down"), portal("10.0.0.2", "1000", "down")}, true, "", "10.0.0.1", "down"},
        {"equal speeds keep their order",
         {portal("10.0.0.1", "1000", "up"), portal("10.0.0.2", "1000", "up")}, true, "", "10.0.0.1", "up"},
        {"numbers and the other speed key count as speeds",
         {portal("10.0.0.1", 2500, "up"), {{"ip_addr", "10.0.0.2"}, {"link_speed", "10000"}, {"link_status", "up"}}},
         true, "", "10.0.0.2", "up"},
        {"no address at all", {{{"ip_addr", "N/A"}}, {{"ip_addr", ""}}}, true, "", nullptr, nullptr},
        {"not a list", json::object(), true, "", nullptr, nullptr},
    };
    Fernlink_Curl client;
    for (const auto& c : cases) {
        json result = client.getIPList(c.portals, c.highest, /*doPing=*/false, c.preferred);
        EXPECT_EQ(result.value("ip", json()), c.ip) << c.name;
        EXPECT_EQ(result.value("link_status", json()), c.status) << c.name;
        ASSERT_TRUE(result["portals"].is_array()) << c.name;
    }

    // Output entries use the portal keys, one per entry with an address, in order.
    json result = client.getIPList(
        {{{"ip_addr", "N/A"}, {"ipv4", "10.0.0.9"}, {"link_speed", 1000}, {"link_status", "up"}},
         {{"ipv6_addr", "fe80::1"}},
         {{"ip_addr", "N/A"}}},
        true, false, "");
    EXPECT_EQ(result["portals"],
              json({{{"ip_addr", "10.0.0.9"}, {"linkspeed", "1000"}, {"link_status", "up"}},
                    {{"ip_addr", "fe80::1"}, {"linkspeed", "None"}, {"link_status", "down"}}}));
    EXPECT_EQ(result["ip"], "10.0.0.9");
}

TEST(GetReceivedPackage, ReadsTheSummaryLine) {
    const std::pair<const char*, long long> cases[] = {
        {"PING 10.0.0.5 (10.0.0.5): 56 data bytes\n\n--- 10.0.0.5 ping statistics ---\n"
         "3 packets transmitted, 2 packets received, 33.3% packet loss\n",
         2},
        {"3 packets transmitted, 0 packets received, 100.0% packet loss", 0},
        {"3 packets transmitted, 3 received, 0% packet loss", 0},  // the Linux tool's words
        {"packets received,", 0},
        {"", 0},
    };
    for (const auto& [text, count] : cases) EXPECT_EQ(Fernlink_Curl::getReceivedPackage(text), count) << text;
}

// A TCP port on ADDRESS that takes no more connections: its accept queue is
// full, so further connection requests get no answer at all.
class BlackHole {
public:
    explicit BlackHole(const char* address) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(443);
        inet_pton(AF_INET, address, &at.sin_addr);
        ok_ = ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
              ::listen(listener_.get(), 0) == 0 &&
              ::connect(filler_.get(), reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    }
    bool ok() const { return ok_; }

private:
    platform::UniqueFd listener_{::socket(AF_INET, SOCK_STREAM, 0)};
    platform::UniqueFd filler_{::socket(AF_INET, SOCK_STREAM, 0)};
    bool ok_ = false;
};

class Probes : public ApplianceClientTest {};

TEST_F(Probes, UpWhereSomethingAnswersDownElseAndAlwaysBounded) {
    BlackHole hole("127.0.0.5");
    ASSERT_TRUE(hole.ok());
    // 127.0.0.2: the appliance; 127.0.0.3: nothing listens (refused);
    // 127.0.0.5: no answer; 10.9.9.9: no route.
    struct Case {
        const char* address;
        const char* tcp;
        const char* https;
    };
    const Case cases[] = {{"127.0.0.2", "up", "up"},
                          {"127.0.0.3", "up", "down"},
                          {"127.0.0.5", "down", "down"},
                          {"10.9.9.9", "down", "down"},
                          {"localhost", "down", "down"}};
    for (const auto& c : cases) {
        auto start = steady_clock::now();
        EXPECT_EQ(client->ping(c.address), c.tcp) << c.address;
        EXPECT_LT(steady_clock::now() - start, std::chrono::milliseconds(1500)) << c.address;
        start = steady_clock::now();
        EXPECT_EQ(client->sendPingCommand(c.address), c.https) << c.address;
        EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(3)) << c.address;
    }
    // The probe sends no session.
    for (const auto& request : appliance.requests()) {
        EXPECT_EQ(request.service(), "firmware_info");
        EXPECT_FALSE(request.hasHeader("Nasinfo"));
    }
}

TEST_F(Probes, HttpsProbeOfAServiceThatNeverAnswersEnds) {
    appliance.setFault(testing_support::ApplianceFault::Stall);
    const auto start = steady_clock::now();
    EXPECT_EQ(client->sendPingCommand(appliance.host()), "down");
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(10));
    appliance.releaseStalls();
}

TEST_F(Probes, ProbedChoiceSkipsTheFasterPortalThatIsDown) {
    // 127.0.0.3 is faster but has no service; the stored states do not count.
    json result = client->getIPList({portal("127.0.0.3", "10000", "up"), portal("127.0.0.2", "1000", "down")},
                                    true, /*doPing=*/true, "");
    EXPECT_EQ(result["ip"], "127.0.0.2");
    EXPECT_EQ(result["link_status"], "up");
    EXPECT_EQ(result["portals"][0]["link_status"], "down");
}

TEST_F(Probes, MergeKeepsKnownStatesAndProbesNewAddresses) {
    // 127.0.0.9 answers nothing but is stored "up", so it is not probed;
    // 127.0.0.2 is new and probed; 127.0.0.8 is not named and dropped.
    const json stored = {portal("127.0.0.9", "1000", "up"), portal("127.0.0.8", "1000", "up")};
    const json nicInfo = {{{"ip", "127.0.0.9"}, {"speed", "1000"}}, {{"ip", "127.0.0.2"}, {"speed", "10000"}},
                          {{"speed", "10"}}};
    EXPECT_EQ(client->mergePortalsWithSlpUniCast(stored, nicInfo),
              json({{{"ip_addr", "127.0.0.9"}, {"linkspeed", "1000"}, {"link_status", "up"}},
                    {{"ip_addr", "127.0.0.2"}, {"linkspeed", "10000"}, {"link_status", "up"}},
                    {{"linkspeed", "10"}, {"link_status", "down"}}}));
}

class PortalRecheck : public ApplianceClientTest {
protected:
    void SetUp() override {
        ApplianceClientTest::SetUp();
        if (IsSkipped()) return;
        slp_test::useShortWaits(processState);
    }
    static std::string attributes(const char* wwn) {
        return std::string("(model=Veltrix X),(WWN=") + wwn + "),(NicInfo=127.0.0.6,10000:127.0.0.7,1000)";
    }
};

TEST_F(PortalRecheck, PrefersThePortalAt1000AndReportsWhenNoneAnswers) {
    testing_support::SlpAgent x("127.0.0.6", {"service:cellhive://127.0.0.6"}, attributes(kWwn));
    testing_support::SlpAgent y("127.0.0.7", {"service:cellhive://127.0.0.7"}, attributes(kWwn));
    testing_support::SlpAgent other("127.0.0.8", {"service:cellhive://127.0.0.8"}, attributes("OTHER"));
    ASSERT_TRUE(x.ready() && y.ready() && other.ready());

    json entry = client->subsysSetting().setDefaultSubsysData(kWwn);
    entry["ip"] = "127.0.0.6";
    entry["nas_password"] = "pw";
    entry["portals"] = {portal("127.0.0.6", "10000", "up"), portal("127.0.0.7", "1000", "up")};
    json reply = client->syncIP2SubsystemDict(entry);
    EXPECT_EQ(reply["result"], 0);
    EXPECT_EQ(reply["data"]["ip"], "127.0.0.7");
    EXPECT_EQ(reply["data"]["link_status"], "up");
    EXPECT_EQ(reply["data"]["portals"].size(), 2u);
    EXPECT_EQ(reply["data"]["nas_password"], "pw");

    // Only another appliance answers, or nobody does: 8241.
    entry["portals"] = {portal("127.0.0.8", "1000", "up"), portal("127.0.0.9", "1000", "up")};
    reply = client->syncIP2SubsystemDict(entry);
    EXPECT_EQ(reply["result"], 8241);
    EXPECT_EQ(reply["resultStr"], "invalid IP address");
    EXPECT_EQ(reply["data"]["link_status"], "down");
    EXPECT_EQ(reply["data"]["ip"], "127.0.0.6");

    for (const char* missing : {"wwn", "ip", "portals"}) {
        json incomplete = entry;
        incomplete.erase(missing);
        EXPECT_EQ(client->syncIP2SubsystemDict(incomplete)["result"], 1030) << missing;
    }
    EXPECT_EQ(client->syncIP2SubsystemDict(json())["result"], 1030);
}

TEST_F(PortalRecheck, ALongPortalListStaysWithinTheDescriptorLimit) {
    // 200 portals where nothing answers and the appliance's own last: the
    // re-checks may not all hold a socket at once.
    testing_support::SlpAgent x("127.0.0.6", {"service:cellhive://127.0.0.6"}, attributes(kWwn));
    ASSERT_TRUE(x.ready());
    json entry = client->subsysSetting().setDefaultSubsysData(kWwn);
    entry["ip"] = "127.0.0.6";
    for (int i = 0; i < 200; ++i)
        entry["portals"].push_back(portal(("127.0.1." + std::to_string(i + 1)).c_str(), "1000", "up"));
    entry["portals"].push_back(portal("127.0.0.6", "10000", "up"));

    const auto open = std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(open + 100);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    const json reply = client->syncIP2SubsystemDict(entry);
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(reply["result"], 0);
    EXPECT_EQ(reply["data"]["ip"], "127.0.0.6");
}

}  // namespace
