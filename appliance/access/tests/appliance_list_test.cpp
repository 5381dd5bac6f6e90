// The appliance list against real SLP agents and test appliances at
// 127.0.0.N in a private network namespace: discovery into an empty
// registry, the refresh of known appliances, hiding, showing again, adding
// and deleting, with the unmount hook recorded.
#include "appliance/access/nas_reply.h"
#include "appliance/access/tests/appliance_client_fixture.h"
#include "appliance/access/tests/slp_test_settings.h"
#include "platform/time/clock.h"
#include "testing/slp_agent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace appliance_client_test;
using testing_support::SlpAgent;

constexpr const char* kOtherWwn = "2000001378AC0002";
constexpr const char* kSecretPassword = "Secr3t-Pass";
constexpr const char* kSecretToken = "tok-5ecret-0001";

json portal(const char* ip, const char* speed, const char* status = "up") {
    return {{"ip_addr", ip}, {"linkspeed", speed}, {"link_status", status}};
}

std::string attributes(const std::string& wwn, const std::string& nicInfo = "") {
    std::string list = "(model=Veltrix X),(WWN=" + wwn + "),(alias=lab),(linkspeed=2500L)";
    return nicInfo.empty() ? list : list + ",(NicInfo=" + nicInfo + ")";
}

json byWwn(const json& list, const std::string& wwn) {
    for (const auto& item : list)
        if (item.value("wwn", json()) == wwn) return item;
    return json();
}

class ApplianceList : public ApplianceClientTest {
protected:
    void SetUp() override {
        ApplianceClientTest::SetUp();
        if (IsSkipped()) return;
        slp_test::useShortWaits(processState);
        client->setClock(clock);
        mountCodeHook = fernlink::setUnmountAllNASVolumeHook([this](Fernlink_Curl&, const json& input) {
            unmounts.push_back(input);
            return fernlink::nasReply(unmountResult, Fernlink_Curl::errorDesc(unmountResult), json::array());
        });
    }
    void TearDown() override {
        fernlink::setUnmountAllNASVolumeHook(std::move(mountCodeHook));
        ApplianceClientTest::TearDown();
    }

    // A stored appliance of WWN at the test appliance with a session whose
    // secrets are easy to look for.
    void storeKnown(const std::string& wwn, const json& extra = json::object()) {
        json entry = client->subsysSetting().setDefaultSubsysData(wwn);
        entry.update({{"ip", appliance.host()},
                      {"portals", {portal("127.0.0.2", "1000")}},
                      {"alias", "stored alias"},
                      {"model", "Veltrix S"},
                      {"nas_user", "admin"},
                      {"nas_password", kSecretPassword},
                      {"nas_token", kSecretToken},
                      {"nas_uid", "1001"},
                      {"nas_domain", "Local"},
                      {"auto_login", "yes"}});
        entry.update(extra);
        client->subsysSetting().setSubsysData(entry);
    }
    json stored(const std::string& wwn) const {
        SubsysSetting reader(group_);
        return reader.getSubsysInfoFromWWN(wwn).value_or(json());
    }
    void expectNoSecrets(const json& reply) const {
        const std::string text = reply.dump();
        EXPECT_EQ(text.find(kSecretPassword), std::string::npos) << text;
        EXPECT_EQ(text.find(kSecretToken), std::string::npos) << text;
    }
    void expectLogWithoutSecrets() const {
        const std::string log = readBytes(logPath());
        EXPECT_NE(log.find("start"), std::string::npos);
        EXPECT_EQ(log.find(kSecretPassword), std::string::npos);
        EXPECT_EQ(log.find(kSecretToken), std::string::npos);
    }

    platform::ManualClock clock;
    fernlink::UnmountAllHook mountCodeHook;  // put back when the test ends
    std::vector<json> unmounts;
    std::int64_t unmountResult = 0;
};

TEST_F(ApplianceList, EmptyRegistryRunsDiscoveryAndKeepsWhatItFoundVisible) {
    SlpAgent agent("127.0.0.2", {"service:cellhive://127.0.0.2"}, attributes(kWwn, "127.0.0.2,2500:127.0.0.3,10000"));
    ASSERT_TRUE(agent.ready()) << agent.error();

    json reply = client->getVeltrixNASListInCache();
    EXPECT_EQ(clock.slept(), std::chrono::seconds(5));
    EXPECT_EQ(reply["result"], 0);
    ASSERT_EQ(reply["data"].size(), 1u) << reply.dump();
    const json& shown = reply["data"][0];
    // Found by discovery, so no unicast query confirms it: it stays listed
    // under its own wwn, with the stored data.
    EXPECT_EQ(shown["wwn"], kWwn);
    EXPECT_EQ(shown["model"], "Veltrix X");
    EXPECT_EQ(shown["alias"], "lab");
    EXPECT_EQ(shown["ip"], "127.0.0.2");
    EXPECT_EQ(shown["link_status"], "up");
    EXPECT_EQ(shown["nas_bind"], "0");
    // 127.0.0.3 has no appliance: the probe finds it down.
    EXPECT_EQ(shown["portals"],
              json({portal("127.0.0.2", "2500"), portal("127.0.0.3", "10000", "down")}));
    const json entry = stored(kWwn);
    EXPECT_EQ(entry["show_device"], "yes");
    EXPECT_EQ(entry["link_status"], "up");
    EXPECT_EQ(entry["portals"], shown["portals"]);
}

TEST_F(ApplianceList, HiddenEntriesStayOutOfTheVisibleListsAndSecretsOutOfEveryList) {
    storeKnown(kWwn);
    storeKnown(kOtherWwn, {{"show_device", "no"}});

    json visible = client->getVeltrixNASListInCache();
    ASSERT_EQ(visible["data"].size(), 1u) << visible.dump();
    EXPECT_EQ(visible["data"][0]["wwn"], kWwn);
    EXPECT_EQ(visible["data"][0]["nas_user"], "admin");
    json hidden = client->getHiddenNASList();
    EXPECT_EQ(hidden["result"], 0);
    ASSERT_EQ(hidden["data"].size(), 1u);
    EXPECT_EQ(hidden["data"][0]["wwn"], kOtherWwn);
    EXPECT_FALSE(hidden["data"][0].contains("nas_password"));
    json added = client->addVeltrixProDevice({{"devData", {{"wwn", "2000001378AC0003"}}}});
    EXPECT_EQ(added["data"].size(), 2u);
    for (const json* reply : {&visible, &hidden, &added}) expectNoSecrets(*reply);
    expectLogWithoutSecrets();
    // The stored session itself is untouched.
    EXPECT_EQ(stored(kOtherWwn)["nas_password"], kSecretPassword);
}

TEST_F(ApplianceList, AnotherWwnAtTheAddressHidesTheKnownApplianceAndKeepsItsCredentials) {
    storeKnown(kWwn, {{"from_unicast", "yes"}});
    SlpAgent agent("127.0.0.2", {"service:cellhive://127.0.0.2"}, attributes(kOtherWwn, "127.0.0.2,1000"));
    ASSERT_TRUE(agent.ready()) << agent.error();

    json reply = client->executeGetVeltrixNASListInCache(json::array());
    ASSERT_EQ(reply["data"].size(), 1u) << reply.dump();
    EXPECT_EQ(reply["data"][0]["wwn"], kOtherWwn);
    EXPECT_EQ(reply["data"][0]["nas_user"], "");
    EXPECT_EQ(reply["data"][0]["from_unicast"], "yes");
    const json known = stored(kWwn);
    EXPECT_EQ(known["show_device"], "no");
    EXPECT_EQ(known["nas_user"], "admin");
    EXPECT_EQ(known["nas_password"], kSecretPassword);
    EXPECT_EQ(known["nas_token"], kSecretToken);
    EXPECT_EQ(stored(kOtherWwn)["from_unicast"], "yes");
    EXPECT_EQ(stored(kOtherWwn)["nas_password"], "");
    expectNoSecrets(reply);
}

TEST_F(ApplianceList, AKnownApplianceAnsweringAtAnotherEntrysAddressIsStoredOnce) {
    // The appliance of kOtherWwn, already known, now answers at kWwn's address.
    storeKnown(kWwn, {{"from_unicast", "yes"}});
    storeKnown(kOtherWwn, {{"from_unicast", "no"}, {"portals", {portal("127.0.0.3", "1000", "down")}}});
    SlpAgent agent("127.0.0.2", {"service:cellhive://127.0.0.2"}, attributes(kOtherWwn, "127.0.0.2,1000"));
    ASSERT_TRUE(agent.ready()) << agent.error();

    client->executeGetVeltrixNASListInCache(json::array());
    const json entries = SubsysSetting(group_).getAllSubsysData();
    std::size_t copies = 0;
    for (const auto& entry : entries) copies += entry.value("wwn", json()) == kOtherWwn;
    EXPECT_EQ(copies, 1u) << entries.dump();
    EXPECT_EQ(stored(kWwn)["show_device"], "no");
    EXPECT_EQ(stored(kOtherWwn)["nas_password"], kSecretPassword);
}

TEST_F(ApplianceList, HidingKeepsASessionStoredWhileTheRefreshRan) {
    storeKnown(kWwn, {{"from_unicast", "yes"}});
    SlpAgent agent("127.0.0.2", {"service:cellhive://127.0.0.2"}, attributes(kOtherWwn, "127.0.0.2,1000"));
    ASSERT_TRUE(agent.ready()) << agent.error();
    // Another process logs in again while the portal is being probed.
    appliance.onService("firmware_info", [this](const testing_support::RecordedRequest&) {
        SubsysSetting(group_).updateSingleSubsysData({{"wwn", kWwn}, {"nas_token", "fresh-token"}});
        return CannedReply::json({{"result", 0}, {"nasinfo", {{"fw_build_ver", "1"}, {"fw_api_ver", "1"}}}});
    });

    client->executeGetVeltrixNASListInCache(json::array());
    EXPECT_EQ(stored(kWwn)["show_device"], "no");
    EXPECT_EQ(stored(kWwn)["nas_token"], "fresh-token");
}

TEST_F(ApplianceList, ARefreshThatNamesNoWwnHidesNothing) {
    // No SLP agent answers the unicast query: the appliance is listed down,
    // under its own wwn, and stays visible.
    storeKnown(kWwn, {{"from_unicast", "yes"}});
    json reply = client->executeGetVeltrixNASListInCache(json::array());
    ASSERT_EQ(reply["data"].size(), 1u);
    EXPECT_EQ(reply["data"][0]["wwn"], kWwn);
    EXPECT_EQ(reply["data"][0]["alias"], "stored alias");
    EXPECT_EQ(reply["data"][0]["link_status"], "down");
    EXPECT_EQ(stored(kWwn)["show_device"], "yes");
    EXPECT_EQ(stored(kWwn)["link_status"], "down");

    // An appliance that is not refreshed at all (found by multicast, not
    // found this time) is listed down with its stored address.
    storeKnown(kOtherWwn, {{"from_unicast", "no"}});
    reply = client->executeGetVeltrixNASListInCache(json::array());
    const json other = byWwn(reply["data"], kOtherWwn);
    EXPECT_EQ(other["link_status"], "down");
    EXPECT_EQ(other["ip"], appliance.host());
    EXPECT_EQ(stored(kOtherWwn)["show_device"], "yes");
}

TEST_F(ApplianceList, SearchByAddress) {
    EXPECT_EQ(client->searchVeltrixProDevice(json::object())["result"], 1026);

    // Nothing answers HTTPS at 127.0.0.3.
    json reply = client->searchVeltrixProDevice({{"ip", "127.0.0.3"}});
    EXPECT_EQ(reply["result"], 4259840);
    EXPECT_EQ(reply["resultStr"], "Nothing was returned from the server");
    EXPECT_EQ(reply["data"], json({{"portals", json::array()}}));

    // The appliance answers HTTPS but not SLP.
    EXPECT_EQ(client->searchVeltrixProDevice({{"ip", "127.0.0.2"}})["result"], 16384);

    SlpAgent agent("127.0.0.2", {"service:cellhive://127.0.0.2"}, attributes(kWwn, "127.0.0.3,10000"));
    ASSERT_TRUE(agent.ready()) << agent.error();
    reply = client->searchVeltrixProDevice({{"ip", "127.0.0.2"}});
    ASSERT_EQ(reply["result"], 0) << reply.dump();
    const json& device = reply["data"];
    EXPECT_EQ(device["wwn"], kWwn);
    EXPECT_EQ(device["ip"], "127.0.0.2");
    EXPECT_EQ(device["link_status"], "up");
    EXPECT_FALSE(device.contains("nic_info"));
    EXPECT_EQ(device["portals"].size(), 2u);

    // Adding what the search found stores it visible, as found by unicast.
    json added = client->addVeltrixProDevice({{"devData", device}});
    EXPECT_EQ(added["result"], 0);
    EXPECT_EQ(byWwn(added["data"], kWwn)["ip"], "127.0.0.2");
    EXPECT_EQ(stored(kWwn)["from_unicast"], "yes");
    EXPECT_EQ(client->addVeltrixProDevice(json::object())["result"], 16384);
}

TEST_F(ApplianceList, HideAndDeleteUnmountOnlyWhereASessionIsStored) {
    storeKnown(kWwn);
    storeKnown(kOtherWwn, {{"nas_user", ""}, {"nas_password", ""}});
    for (auto method : {&Fernlink_Curl::removeVeltrixProDevice, &Fernlink_Curl::deleteNASDevice,
                        &Fernlink_Curl::recallNASDevice}) {
        EXPECT_EQ(((*client).*method)(json::object())["result"], 1026);
        EXPECT_EQ(((*client).*method)({{"wwn", "unknown"}})["result"], 16384);
    }

    // Without credentials: deleted, nothing unmounted.
    json reply = client->deleteNASDevice({{"wwn", kOtherWwn}});
    EXPECT_EQ(reply["result"], 0);
    EXPECT_TRUE(unmounts.empty());
    EXPECT_TRUE(stored(kOtherWwn).is_null());
    EXPECT_TRUE(byWwn(reply["data"], kOtherWwn).is_null());

    // With credentials: unmounted first, its result the reply's; the
    // session, credentials and mounts cleared and the appliance hidden.
    unmountResult = 200707;
    reply = client->removeVeltrixProDevice({{"wwn", kWwn}});
    EXPECT_EQ(reply["result"], 200707);
    EXPECT_EQ(reply["resultStr"], "Cannot unmount the disk.");
    ASSERT_EQ(unmounts.size(), 1u);
    EXPECT_EQ(unmounts[0], json({{"wwn", kWwn}}));
    EXPECT_TRUE(reply["data"].empty());
    const json hidden = stored(kWwn);
    EXPECT_EQ(hidden["show_device"], "no");
    for (const char* key : {"nas_user", "nas_password", "nas_token", "nas_uid", "nas_domain"})
        EXPECT_EQ(hidden[key], "") << key;
    EXPECT_EQ(hidden["auto_login"], "no");
    EXPECT_EQ(hidden["mount_volume"], json::array());
    expectLogWithoutSecrets();
}

TEST_F(ApplianceList, RecallShowsAnApplianceAgainOnlyWhenItAnswers) {
    storeKnown(kWwn, {{"show_device", "no"}, {"portals", {portal("127.0.0.2", "1000", "down")}}});
    json reply = client->recallNASDevice({{"wwn", kWwn}});
    EXPECT_EQ(reply["result"], 8241);
    EXPECT_EQ(stored(kWwn)["show_device"], "no");

    SlpAgent agent("127.0.0.2", {"service:cellhive://127.0.0.2"}, attributes(kWwn, "127.0.0.2,1000"));
    ASSERT_TRUE(agent.ready()) << agent.error();
    // Another process logs in meanwhile; this client's cache still holds the old session.
    SubsysSetting(group_).updateSingleSubsysData({{"wwn", kWwn}, {"nas_token", "fresh-token"}});
    reply = client->recallNASDevice({{"wwn", kWwn}});
    EXPECT_EQ(reply["result"], 0);
    EXPECT_EQ(stored(kWwn)["nas_token"], "fresh-token");
    ASSERT_EQ(reply["data"].size(), 1u);
    EXPECT_EQ(stored(kWwn)["show_device"], "yes");
    EXPECT_EQ(stored(kWwn)["link_status"], "up");
    expectNoSecrets(reply);
}

}  // namespace
