// SLP discovery against the independent service agent (slp-sa.py), each
// network test in a private network namespace.
#include "fernlink/scan_veltrix_pro_by_slp.h"
#include "appliance/access/slp_callbacks.h"
#include "appliance/access/tests/slp_test_settings.h"
#include "platform/process/child_process.h"
#include "testing/file_text.h"
#include "testing/private_network.h"
#include "testing/slp_agent.h"
#include "testing/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using nlohmann::json;
using testing_support::SlpAgent;

TEST(ParseAttr, FieldsAndTheirDefaults) {
    struct Case {
        const char* list;
        json expected;
    };
    const json none = {{"model", "None"}, {"wwn", "None"},       {"alias", ""},
                       {"linkspeed", "None"}, {"nas_bind", "0"}, {"nic_info", json::array()}};
    auto with = [&](json changes) {
        json r = none;
        r.update(changes);
        return r;
    };
    const Case cases[] = {
        {"", none},
        {"(WWN=2000-0001-551a-2b3c),(model=Veltrix X),(NicInfo=10.0.0.5,1000:10.0.1.5,10000)",
         with({{"wwn", "2000-0001-551a-2b3c"},
               {"model", "Veltrix X"},
               {"nic_info", {{{"ip", "10.0.0.5"}, {"speed", "1000"}}, {{"ip", "10.0.1.5"}, {"speed", "10000"}}}}})},
        {"(linkspeed=10000L)", with({{"linkspeed", "10000"}})},
        {"(linkspeed=2500)", with({{"linkspeed", "2500"}})},
        {"(NicInfo=10.0.0.5)", none},
        {"(alias=lab),(bind=1),(model=A),(model=B)", with({{"alias", "lab"}, {"nas_bind", "1"}, {"model", "A"}})},
        // Entries beyond two parts keep two; addresses other than dotted IPv4 are skipped.
        {"(NicInfo=10.0.0.7,1000,extra:nas.example,1000:10.0.0.8;reboot,1000:010.0.0.9,10)",
         with({{"nic_info", {{{"ip", "10.0.0.7"}, {"speed", "1000"}}}}})},
        {"(WWN=)", none},
        {"(linkspeed=),(linkspeed=10Lx),(linkspeed=L),(linkspeed=2500L)", with({{"linkspeed", "2500"}})},
        {"(model=(model=A),(WWN=x(WWN=y)", with({{"model", "(model=A"}, {"wwn", "x(WWN=y"}})},
    };
    for (const auto& c : cases) {
        json record = json::object();
        parseAttr(c.list, &record);
        EXPECT_EQ(record, c.expected) << c.list;
    }
    // A value as long as an attribute list on the wire can be.
    const std::string longModel(65000, 'A');
    json record = json::object();
    parseAttr(("(model=" + longModel + "),(WWN=1)").c_str(), &record);
    EXPECT_EQ(record["model"], longModel);
    EXPECT_EQ(record["wwn"], "1");

    json untouched = {{"keep", 1}};
    parseAttr(nullptr, &untouched);
    parseAttr("(WWN=1)", nullptr);
    EXPECT_EQ(untouched, json({{"keep", 1}}));
}

TEST(SlpCallbacks, CollectWhatTheirCodesAllow) {
    json urls = json::array();
    EXPECT_EQ(MySLPSrvURLCallback(nullptr, "service:cellhive://10.0.0.5", 60, SLP_OK, &urls), SLP_TRUE);
    EXPECT_EQ(MySLPSrvURLCallback(nullptr, nullptr, 0, SLP_LAST_CALL, &urls), SLP_TRUE);
    EXPECT_EQ(MySLPSrvURLCallback(nullptr, "service:cellhive://x", 0, SLP_NETWORK_TIMED_OUT, &urls), SLP_TRUE);
    EXPECT_EQ(urls, json({"service:cellhive://10.0.0.5"}));

    json attrs = json::array({nullptr});
    EXPECT_EQ(MySLPAttrCallback(nullptr, "(WWN=1)", SLP_NETWORK_TIMED_OUT, &attrs), SLP_FALSE);
    EXPECT_EQ(attrs, json::array({nullptr}));
    EXPECT_EQ(MySLPAttrCallback(nullptr, "(WWN=1)", SLP_OK, &attrs), SLP_FALSE);
    EXPECT_EQ(attrs, json({"(WWN=1)"}));
    // A list that is not valid UTF-8 (here in its WWN) is no answer: no
    // record is made of it, whatever the list held before.
    for (const char* bad : {"(WWN=20\xFF" "01)", "(model=\xC3),(WWN=1)", "(WWN=\xED\xA0\x80)"}) {
        json list = json::array({nullptr});
        EXPECT_EQ(MySLPAttrCallback(nullptr, bad, SLP_OK, &list), SLP_FALSE);
        EXPECT_EQ(list, json::array({nullptr})) << bad;
    }
    EXPECT_EQ(MySLPAttrCallback(nullptr, "(alias=caf\xC3\xA9),(WWN=1)", SLP_OK, &attrs), SLP_FALSE);
    EXPECT_EQ(attrs, json({"(alias=caf\xC3\xA9),(WWN=1)"}));
}

TEST(ScanVeltrixProBySlp, ServiceTypeFollowsTheEdition) {
    testing_support::TempDir bundle("corvane-edition");
    setenv("CORVANE_BUNDLE_ROOT", bundle.path().c_str(), 1);
    auto infoPlist = [&](const char* vendor) {
        std::string dict = vendor ? std::string("<key>Vender name</key><string>") + vendor + "</string>" : "";
        testing_support::writeFile(bundle.file("Contents/Info.plist"),
                                   "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                   "<key>CFBundleName</key><string>Quillon</string>" + dict + "</dict></plist>");
    };
    const std::pair<const char*, const char*> cases[] = {
        {"TESSALY", "cellhive4939"}, {"PARVEX", "cellhive4910"}, {"parvex", "cellhive"},
        {"OTHER", "cellhive"},       {nullptr, "cellhive"}};
    for (const auto& [vendor, type] : cases) {
        infoPlist(vendor);
        EXPECT_EQ(ScanVeltrixProBySlp::serviceType(false), type) << (vendor ? vendor : "absent");
        EXPECT_EQ(ScanVeltrixProBySlp::serviceType(true), std::string("service:") + type);
    }
    unsetenv("CORVANE_BUNDLE_ROOT");
    EXPECT_EQ(ScanVeltrixProBySlp::serviceType(false), "cellhive");
}

TEST(ScanVeltrixProBySlp, RunsTheUserAgentOnItsSettings) {
    setenv("CORVANE_SLP_CONF", "/dev/null", 1);
    ScanVeltrixProBySlp::applySlpSettings();
    const std::pair<const char*, const char*> expected[] = {
        {"net.slp.multicastMaximumWait", "3000"}, {"net.slp.multicastTimeouts", "3000"},
        {"net.slp.unicastMaximumWait", "5000"},   {"net.slp.unicastTimeouts", "500,750,1000,1500,2000,3000"},
        {"net.slp.useScopes", "DEFAULT"},         {"net.slp.port", "427"}};
    for (const auto& [name, value] : expected) EXPECT_STREQ(SLPGetProperty(name), value) << name;
}

class SlpDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
        slp_test::useShortWaits(processState);
    }

    testing_support::ProcessStateGuard processState;
};

TEST_F(SlpDiscovery, MulticastScanKeepsAppliancesWithAttributesAndAWwn) {
    SlpAgent full("127.0.0.2", {"service:cellhive://127.0.0.2"},
                  "(model=Veltrix X),(WWN=2000-0001-551a-2b3c),(alias=lab),(linkspeed=10000L)");
    SlpAgent silent("127.0.0.3", {"service:cellhive://127.0.0.3"}, "");
    SlpAgent noWwn("127.0.0.4", {"service:cellhive://127.0.0.4"}, "(model=Veltrix Y)");
    SlpAgent named("127.0.0.5", {"service:cellhive://nas.example"}, "(WWN=5)");
    ASSERT_TRUE(full.ready() && silent.ready() && noWwn.ready() && named.ready());

    json reply = ScanVeltrixProBySlp().init().scanVeltrixPro();
    EXPECT_EQ(reply["result"], 0);
    EXPECT_EQ(reply["resultStr"], "no error");
    std::map<std::string, json> byWwn;
    for (const auto& r : reply["data"]) byWwn[r["wwn"]] = r;
    ASSERT_EQ(byWwn.size(), 2u) << reply.dump();
    EXPECT_EQ(byWwn["2000-0001-551a-2b3c"],
              json({{"model", "Veltrix X"}, {"wwn", "2000-0001-551a-2b3c"}, {"alias", "lab"}, {"linkspeed", "10000"},
                    {"nas_bind", "0"}, {"nic_info", json::array()}, {"ip", "127.0.0.2"}}));
    // A host name never stands in for an address.
    EXPECT_EQ(byWwn["5"]["ip"], "None");
}

TEST_F(SlpDiscovery, UnicastQueryBuildsPortals) {
    SlpAgent agent("127.0.0.5", {"service:cellhive://127.0.0.5"},
                   "(model=Veltrix X),(WWN=2000-0001-551a-2b3c),(linkspeed=1000),"
                   "(NicInfo=127.0.0.5,1000:10.0.1.5,10000:10.0.2.5,2500)",
                   {"--drop", "1"});
    ASSERT_TRUE(agent.ready());
    json reply = ScanVeltrixProBySlp().init().scanVeltrixProByUniCast("127.0.0.5");
    ASSERT_EQ(reply["data"].size(), 1u) << reply.dump();
    const json& record = reply["data"][0];
    EXPECT_EQ(record["ip"], "127.0.0.5");
    EXPECT_EQ(record["nic_info"].size(), 3u);
    // Speeds sort as texts: "10000" before "2500".
    EXPECT_EQ(record["portals"], json({{{"ip_addr", "127.0.0.5"}, {"linkspeed", "1000"}, {"link_status", "up"}},
                                       {{"ip_addr", "10.0.1.5"}, {"linkspeed", "10000"}, {"link_status", "up"}},
                                       {{"ip_addr", "10.0.2.5"}, {"linkspeed", "2500"}, {"link_status", "up"}}}));
}

TEST_F(SlpDiscovery, UnicastQueriesThatGiveNoRecord) {
    SlpAgent empty("127.0.0.6", {"service:cellhive://127.0.0.6"}, "");
    SlpAgent noWwn("127.0.0.7", {"service:cellhive://127.0.0.7"}, "(model=Veltrix Y)");
    ASSERT_TRUE(empty.ready() && noWwn.ready());
    // An empty attribute list, a list without a WWN, a silent address, and
    // addresses that are not dotted IPv4 (nothing is sent for those).
    for (const char* address : {"127.0.0.6", "127.0.0.7", "127.0.0.8", "localhost", "127.0.0.6 -x", ""}) {
        json reply = ScanVeltrixProBySlp().init().scanVeltrixProByUniCast(address);
        EXPECT_EQ(reply["data"], json::array()) << address;
        EXPECT_EQ(reply["result"], 0);
    }
    EXPECT_EQ(empty.requests().size(), 1u);
    EXPECT_EQ(scanNASByUnicast(nullptr), json::array());
}

TEST_F(SlpDiscovery, EditionChoosesWhatIsAskedFor) {
    testing_support::TempDir bundle("corvane-edition");
    testing_support::writeFile(bundle.file("Contents/Info.plist"),
                               "<plist><dict><key>Vender name</key><string>PARVEX</string></dict></plist>");
    setenv("CORVANE_BUNDLE_ROOT", bundle.path().c_str(), 1);
    SlpAgent agent("127.0.0.2", {"service:cellhive4910://127.0.0.2", "service:cellhive://127.0.0.2:1"}, "(WWN=9)");
    ASSERT_TRUE(agent.ready());
    json records = ScanVeltrixProBySlp().init().scanNAS();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_THAT(agent.requests()[0], testing::EndsWith("what=cellhive4910"));
    EXPECT_EQ(scanNASByUnicast("127.0.0.2").size(), 1u);
    EXPECT_THAT(agent.requests().back(), testing::EndsWith("what=service:cellhive4910"));
}

TEST_F(SlpDiscovery, ProgramCopiesOfTheCallbacksNeverTakeOver) {
    SlpAgent agent("127.0.0.2", {"service:cellhive://127.0.0.2"}, "(WWN=from-agent)");
    ASSERT_TRUE(agent.ready());
    platform::ChildSpec spec;
    spec.program = CORVANE_BINARY_DIR "/testing/programs/corvane_slp_callback_copy";
    spec.arguments = {"127.0.0.2"};
    platform::ChildResult run = platform::runChild(spec);
    ASSERT_TRUE(run.succeeded()) << run.describe() << run.standardError;
    EXPECT_THAT(run.standardOutput, testing::Not(testing::HasSubstr("program-copy")));
    EXPECT_THAT(run.standardOutput, testing::Not(testing::HasSubstr("10.9.9.9")));
    // One record from the unicast query, one from the scan.
    const size_t first = run.standardOutput.find("from-agent");
    ASSERT_NE(first, std::string::npos) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("from-agent", first + 1), std::string::npos) << run.standardOutput;
}

}  // namespace
