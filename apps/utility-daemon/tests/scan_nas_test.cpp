// The daemon's own SLP scan against the SLP agent stand-in, inside a private
// network namespace.
#include "apps/utility-daemon/scan_nas.h"

#include "testing/private_network.h"
#include "testing/slp_agent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

class ScanNas : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
        // Short waits: an agent on loopback answers at once.
        for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
                 {"net.slp.multicastMaximumWait", "600"}, {"net.slp.multicastTimeouts", "300,300"},
                 {"net.slp.unicastMaximumWait", "600"}, {"net.slp.unicastTimeouts", "300,300"}}) {
            saved.emplace_back(name, SLPGetProperty(name) ? SLPGetProperty(name) : "");
            SLPSetProperty(name, value);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) SLPSetProperty(name.c_str(), value.c_str());
    }
    void agent(const std::string& address, const std::string& attributes) {
        agents.push_back(std::make_unique<testing_support::SlpAgent>(
            address, std::vector<std::string>{"service:cellhive://" + address}, attributes));
        ASSERT_EQ(agents.back()->error(), "");
    }
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<std::unique_ptr<testing_support::SlpAgent>> agents;
};

TEST_F(ScanNas, NoServiceGivesAnEmptyList) {
    scanNAS();
    EXPECT_EQ(multiArray(), json::array());
}

TEST_F(ScanNas, EachServiceGivesItsValuesAndHost) {
    agent("127.0.0.2", "(model=Z4),(WWN=2000000155aa0001),(alias=Lab)");
    agent("127.0.0.3", "(model=Z4),(WWN=2000000155aa0002)");
    // Values longer than any fixed field they once had are kept whole.
    agent("127.0.0.4", "(model=Z4),(WWN=2000000155aa0003),(alias=" + std::string(120, 'a') + ")");
    scanNAS();
    const json& found = multiArray();
    ASSERT_EQ(found.size(), 3u);
    json byIp;
    for (const auto& r : found) byIp[r["ip"].get<std::string>()] = r;
    EXPECT_EQ(byIp["127.0.0.2"], (json{{"model", "Z4"}, {"wwn", "2000000155aa0001"}, {"alias", "Lab"}, {"ip", "127.0.0.2"}}));
    EXPECT_EQ(byIp["127.0.0.3"]["alias"], "None");
    EXPECT_EQ(byIp["127.0.0.4"]["alias"], std::string(120, 'a'));
    // A new scan starts from an empty list.
    agents.clear();
    scanNAS();
    EXPECT_EQ(multiArray(), json::array());
}

// A hostile agent that names far more services than the scan keeps: the
// scan asks after (and lists) the first 128 only, so one answer cannot make it
// run on for an attribute round per extra name.
TEST_F(ScanNas, AnAgentNamingManyServicesGivesAtMostTheTable) {
    SLPSetProperty("net.slp.multicastMaximumWait", "60");
    SLPSetProperty("net.slp.multicastTimeouts", "60");
    std::vector<std::string> urls;
    for (int i = 0; i < 200; ++i) urls.push_back("service:cellhive://127.0.0.2:" + std::to_string(1000 + i));
    agents.push_back(std::make_unique<testing_support::SlpAgent>("127.0.0.2", urls, "(model=Z4),(WWN=1)"));
    ASSERT_EQ(agents.back()->error(), "");
    scanNAS();
    const json& found = multiArray();
    EXPECT_EQ(found.size(), 128u);
    std::size_t attributeAsks = 0;
    for (const auto& line : agents.back()->requests()) attributeAsks += line.find("fn=6") != std::string::npos;
    EXPECT_LE(attributeAsks, 2u * 128u);
}

}  // namespace
