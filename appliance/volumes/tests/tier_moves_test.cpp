#include "appliance/volumes/tests/volumes_fixture.h"

namespace volumes_test {
namespace {

using TierMovesTest = ApplianceStateTest;

// Files move to another media type and back; the mapping and the ratio
// follow the appliance's state, and each body carries what its table names.
TEST_F(TierMovesTest, FilesMoveBetweenTiersAndTheMappingFollows) {
    const json paths = json::array({"/share/Vol1/a.mov", "/share/Vol1/b.mov"});
    json reply = client->tierLevelChange({{"wwn", kWwn}, {"srcList", paths}, {"mediaType", "SSD"}});
    ASSERT_EQ(reply["result"], 200) << reply.dump();
    EXPECT_EQ(lastBody("stor_tier_file_change"),
              (json{{"uid", "1001"}, {"user", "admin"}, {"src_list", paths}, {"media_type", "SSD"}}));
    const json taskId = reply["data"]["data"]["task_id"];
    EXPECT_EQ(state->mediaType("/share/Vol1/a.mov"), "SSD");

    reply = client->getTierMapping({{"wwn", kWwn}, {"fullPath", "/share/Vol1/b.mov"}});
    EXPECT_EQ(reply["data"]["data"]["media_type"], "SSD");
    EXPECT_EQ(lastBody("stor_tier_file_mapping"), (json{{"full_path", "/share/Vol1/b.mov"}}));
    reply = client->getTierRatio({{"wwn", kWwn}, {"vid", ""}});
    EXPECT_EQ(lastBody("stor_tier_file_ratio"), (json{{"vid", ""}}));
    EXPECT_EQ(reply["data"]["data"]["ratio"], (json{{"SSD", 100}}));

    reply = client->tierLevelChangeMod(
        {{"wwn", kWwn}, {"vid", 1}, {"taskIDList", json::array({taskId})}, {"mediaType", "NL-SAS"}});
    EXPECT_EQ(reply["result"], 200);
    EXPECT_EQ(state->mediaType("/share/Vol1/a.mov"), "NL-SAS");
    // The body ends at the first absent value: without "vid" it is empty,
    // and the appliance refuses it.
    reply = client->tierLevelChangeMod({{"wwn", kWwn}, {"taskIDList", json::array({taskId})}, {"mediaType", "SSD"}});
    EXPECT_EQ(lastBody("stor_tier_file_change_mod"), json::object());
    EXPECT_EQ(reply["result"], 400);
    reply = client->tierLevelChangeMod({{"wwn", kWwn}, {"vid", 1}, {"taskIDList", json::array({taskId})}});
    EXPECT_EQ(lastBody("stor_tier_file_change_mod"), (json{{"vid", 1}, {"task_id_list", json::array({taskId})}}));

    reply = client->tierLevelChangeCancel({{"wwn", kWwn}, {"taskIDList", json::array({taskId})}});
    EXPECT_EQ(reply["result"], 200);
    EXPECT_EQ(lastBody("stor_tier_file_change_cancel"), (json{{"task_id_list", json::array({taskId})}}));
    EXPECT_EQ(state->mediaType("/share/Vol1/a.mov"), "HDD");
    EXPECT_EQ(client->tierLevelChangeCancel({{"wwn", kWwn}, {"taskIDList", json::array({taskId})}})["result"], 400);
}

TEST_F(TierMovesTest, MissingKeysSendNothing) {
    const json empty = {{"result", 1026}, {"resultStr", ""}, {"data", json::object()}};
    EXPECT_EQ(client->tierLevelChange({{"wwn", kWwn}, {"srcList", json::array()}, {"mediaType", "SSD"}}), empty);
    EXPECT_EQ(client->tierLevelChange({{"wwn", kWwn}, {"srcList", "/a"}, {"mediaType", "SSD"}}), empty);
    EXPECT_EQ(client->getTierMapping({{"wwn", kWwn}, {"fullPath", ""}}), empty);
    EXPECT_EQ(client->getTierRatio({{"wwn", kWwn}}), empty);
    EXPECT_EQ(client->tierLevelChangeMod({{"wwn", kWwn}}), empty);
    EXPECT_EQ(client->tierLevelChangeCancel({{"wwn", ""}, {"taskIDList", json::array()}}), empty);
    EXPECT_TRUE(appliance.requests().empty());
}

// The client's own session: a 401 whose text is exactly "Not authorized"
// costs one login and one repeat; "Unauthorized" is answered as it came.
TEST_F(TierMovesTest, OnlyTheExactTextsRenewTheSession) {
    for (const char* text : {"Not authorized", "Unauthorized"}) {
        SCOPED_TRACE(text);
        appliance.setUnauthorizedText(text);
        appliance.expireTokens();
        appliance.clearRequests();
        const json reply = client->getTierMapping({{"wwn", kWwn}, {"fullPath", "/share/Vol1/a"}});
        const bool renewed = std::string(text) == "Not authorized";
        EXPECT_EQ(logins(), renewed ? 1u : 0u);
        EXPECT_EQ(serviceRequests("stor_tier_file_mapping"), renewed ? 2u : 1u);
        EXPECT_EQ(reply["result"], renewed ? 200 : 401);
        if (!renewed) {
            EXPECT_EQ(reply["resultStr"], "Unauthorized");
        }
    }
}

}  // namespace
}  // namespace volumes_test
