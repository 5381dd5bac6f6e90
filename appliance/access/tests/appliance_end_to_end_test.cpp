// From an empty registry to a session, in a private network namespace. SLP
// agents announce two appliances: one with three portals, 127.0.0.2 at
// 2500 and 127.0.0.3 at 10000 (both test appliances) and 127.0.0.4 at 1000
// (nothing behind it), and one whose service is down. Discovery fills the
// registry, the fastest answering portal is chosen, and the login, the user
// reads and a permission list go there.
#include "appliance/access/tests/appliance_client_fixture.h"
#include "appliance/access/tests/slp_test_settings.h"
#include "platform/time/clock.h"
#include "testing/slp_agent.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace appliance_client_test;

class EndToEnd : public ApplianceClientTest {
protected:
    void SetUp() override {
        ApplianceClientTest::SetUp();
        if (IsSkipped()) return;
        fast.addAccount("admin", "pw");
        ASSERT_EQ(fast.start(), "");
        slp_test::useShortWaits(processState);
        client->setClock(clock);
    }

    TestAppliance fast{"127.0.0.3"};
    platform::ManualClock clock;
};

TEST_F(EndToEnd, DiscoveryPortalChoiceLoginAndUserReads) {
    testing_support::SlpAgent agent(
        "127.0.0.2", {"service:cellhive://127.0.0.2"},
        std::string("(model=Veltrix X),(WWN=") + kWwn +
            "),(alias=lab),(linkspeed=2500L),(NicInfo=127.0.0.2,2500:127.0.0.3,10000:127.0.0.4,1000)");
    // A second appliance whose service is not up.
    testing_support::SlpAgent silent("127.0.0.5", {"service:cellhive://127.0.0.5"},
                                     "(model=Veltrix Y),(WWN=2000001378AC0005),(linkspeed=1000)");
    ASSERT_TRUE(agent.ready() && silent.ready()) << agent.error() << silent.error();

    // The registry starts empty: the cached list runs a discovery.
    ASSERT_TRUE(client->subsysSetting().getAllSubsysData().empty());
    json list = client->getVeltrixNASListInCache();
    ASSERT_EQ(list["data"].size(), 2u) << list.dump();
    std::map<std::string, json> shown;
    for (const auto& item : list["data"]) shown[item.value("wwn", "")] = item;
    EXPECT_EQ(shown[kWwn]["link_status"], "up");
    EXPECT_EQ(shown["2000001378AC0005"]["link_status"], "down");
    EXPECT_EQ(shown["2000001378AC0005"]["model"], "Veltrix Y");
    json entry = storedEntry();
    ASSERT_EQ(entry["portals"].size(), 3u) << entry.dump();

    // The fastest portal that answers, by number: 10000 over 2500.
    const json choice = client->getIPList(entry["portals"], true, true, "");
    EXPECT_EQ(choice["ip"], "127.0.0.3");
    EXPECT_EQ(choice["link_status"], "up");
    EXPECT_EQ(choice["portals"][2]["link_status"], "down");
    client->subsysSetting().updateSingleSubsysData({{"wwn", kWwn}, {"ip", choice["ip"]}});

    json login = client->loginNAS({{"wwn", kWwn}, {"username", "admin"}, {"password", "pw"}});
    ASSERT_EQ(login["result"], 0) << login.dump();
    EXPECT_EQ(fast.requestCount(kLoginPath), 1u);
    EXPECT_EQ(appliance.requestCount(kLoginPath), 0u);
    entry = storedEntry();
    EXPECT_EQ(entry["nas_user"], "admin");
    EXPECT_FALSE(entry["nas_token"].get<std::string>().empty());

    // The stored user's own record, read on the chosen portal with the new session.
    fast.setServiceReply("nas_user_view",
                         CannedReply::json({{"rtn_code", 0}, {"addition", {{"uid", 1001}, {"dm_type", "Local"}}}}));
    json user = client->getNASUserData({{"wwn", kWwn}});
    EXPECT_EQ(user["result"], 0) << user.dump();
    EXPECT_EQ(storedEntry()["nas_uid"], "1001");
    EXPECT_EQ(fast.requestCount(kServicePath, "nas_user_view"), 1u);

    // The appliance's user list and a folder's permission list, on the same session.
    const json users = {{"result", 0}, {"data", {{{"username", "admin"}}, {{"username", "guest"}}}}};
    const json permissions = {{"result", 0}, {"data", {{{"name", "admin"}, {"perm", "rw"}}}}};
    fast.setServiceReply("nas_user_list", CannedReply::json(users));
    fast.setServiceReply("perm_list", CannedReply::json(permissions));
    const std::string token = storedEntry()["nas_token"];
    json userList = client->nasUserList({{"wwn", kWwn}, {"page", 1}, {"pagesize", 20}});
    EXPECT_EQ(userList["result"], 0) << userList.dump();
    EXPECT_EQ(userList["data"], users);
    json permList = client->permList({{"wwn", kWwn}, {"fullpath", "/Pool/Public"}});
    EXPECT_EQ(permList["result"], 200) << permList.dump();
    EXPECT_EQ(permList["data"], permissions);
    for (const auto& request : fast.requests()) {
        if (request.path() == kServicePath && request.service() != "firmware_info") {
            EXPECT_EQ(request.header("Nasinfo"), token) << request.service();
        }
    }
    EXPECT_EQ(fast.requestCount(kLoginPath), 1u);
    EXPECT_EQ(appliance.requestCount(kServicePath, "nas_user_list"), 0u);
}

}  // namespace
