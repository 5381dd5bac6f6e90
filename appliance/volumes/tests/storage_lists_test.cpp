#include "appliance/volumes/tests/volumes_fixture.h"

namespace volumes_test {
namespace {

using StorageListsTest = VolumesTest;

// Each list member posts its service with the paging body (or "{}") and
// hands back the appliance's whole body.
TEST_F(StorageListsTest, MembersSendTheirServiceWithThePagingBody) {
    using Member = json (Fernlink_Curl::*)(const json&);
    struct Case {
        const char* what;
        Member member;
        const char* service;
        json input;
        json body;
    };
    const Case cases[] = {
        {"defaults", &Fernlink_Curl::getPoolList, "stor_pool_list", json::object(),
         {{"page", "1"}, {"page_size", "1024"}}},
        {"page as a number", &Fernlink_Curl::getNASList, "stor_nas_list", {{"page", 3}},
         {{"page", 3}, {"page_size", "1024"}}},
        {"search, sort, direct", &Fernlink_Curl::getUsbVolume, "usb_dev_list",
         {{"search", "x"}, {"sort", "name"}, {"direct", "asc"}, {"other", 1}},
         {{"search", "x"}, {"page", "1"}, {"page_size", "1024"}, {"sort", "name"}, {"direct", "asc"}}},
        {"volume list", &Fernlink_Curl::getVolumeList, "stor_volume_list", {{"page_size", "10"}},
         {{"page", "1"}, {"page_size", "10"}}},
        {"thunderbolt", &Fernlink_Curl::getExternalVolume, "th3_dev_list", json::object(),
         {{"page", "1"}, {"page_size", "1024"}}},
        {"empty body", &Fernlink_Curl::getMissingDefaultFolder, "stor_homefoler_avail_volume",
         {{"page", 2}, {"search", "x"}}, json::object()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeEntry();
        const json answer = {{"result", 0}, {"data", json::array({{{"id", 1}}})}};
        appliance.setServiceReply(c.service, CannedReply::json(answer));
        appliance.clearRequests();
        json input = c.input;
        input["wwn"] = kWwn;

        const json reply = (client.get()->*c.member)(input);

        EXPECT_EQ(reply, (json{{"result", 0}, {"resultStr", "no error"}, {"data", answer}}));
        const auto requests = appliance.requests();
        ASSERT_EQ(serviceRequests(c.service), 2u);  // the stale token costs one renewal
        EXPECT_EQ(requests.back().service(), c.service);
        EXPECT_EQ(requests.back().json(), c.body);
        EXPECT_EQ(requests.back().body == "{}", c.body.empty());
    }
}

TEST_F(StorageListsTest, WithoutWwnNothingIsSentAndTheTokenStaysOutOfTheLog) {
    storeEntry({{"nas_token", "tok-SECRET-1"}});
    appliance.clearRequests();
    EXPECT_EQ(client->getPoolList(json::object())["result"], 1026);
    EXPECT_EQ(client->getMissingDefaultFolder({{"wwn", ""}})["result"], 1026);
    EXPECT_EQ(appliance.requests().size(), 0u);

    client->getNASList({{"wwn", kWwn}, {"nas_token", "tok-SECRET-2"}});
    client->getMountVolume({{"wwn", kWwn}});
    const std::string log = logText();
    EXPECT_NE(log.find("getNASList start"), std::string::npos);
    EXPECT_EQ(log.find("tok-SECRET"), std::string::npos);
    EXPECT_EQ(log.find(lastToken()), std::string::npos);
}

}  // namespace
}  // namespace volumes_test
