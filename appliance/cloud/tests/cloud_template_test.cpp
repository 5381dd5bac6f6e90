// The cloud request template's own ways of building a body and its hooks,
// on members made here (the rows of the member table use the same).
#include "appliance/cloud/tests/cloud_fixture.h"

#include "appliance/cloud/cloud_member.h"

namespace cloud_test {
namespace {

using namespace fernlink::cloud;

class CloudTemplateTest : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        if (IsSkipped()) return;
        appliance.onService("tpl", [](const RecordedRequest&) { return CannedReply::json({{"ok", 1}}); });
        storeLoggedInEntry();
    }
    // The body the appliance got for MEMBER and INPUT; null when nothing was sent.
    json sentBody(const CloudMember& member, json input) {
        appliance.clearRequests();
        input["wwn"] = kWwn;
        lastReply = cloudRequest(*cloud, member, input);
        const auto calls = serviceCalls("tpl");
        return calls.empty() ? json() : calls.back().json();
    }
    json lastReply;
};

TEST_F(CloudTemplateTest, AnOrderedListEndsAtItsFirstAbsentValue) {
    const CloudMember member{"tplList", "tpl",
                             {optional("page"), optional("pageSize", "page_size"), withDefault("limit", -1)},
                             Identity::UidAndDomain, Layout::OrderedList};
    const json identity = {{"uid", appliance.uidOf("admin")}, {"domain", "Local"}};
    json expected = identity;
    expected.update({{"page", 1}, {"page_size", 2}, {"limit", -1}});
    EXPECT_EQ(sentBody(member, {{"page", 1}, {"pageSize", 2}}), expected);
    EXPECT_EQ(sentBody(member, {{"pageSize", 2}}), identity);  // no page: nothing after it either
    expected.erase("page_size");
    expected.erase("limit");
    EXPECT_EQ(sentBody(member, {{"page", 1}}), expected);
}

TEST_F(CloudTemplateTest, KeysInsideDictionariesAndFromTheEntry) {
    const CloudMember member{"tplNested", "tpl",
                             {notEmpty(required("cloudType", "cloud_type")), inside("accountData", required("key")),
                              inside("accountData", notEmpty(optional("path"))), fromEntry("nas_user", "user"),
                              fromEntry("ip", "ip")},
                             Identity::UidOnly};
    const json account = {{"key", "k"}, {"path", ""}, {"aid", "not named"}};
    EXPECT_EQ(sentBody(member, {{"cloudType", "Azure Blob"}, {"accountData", account}}),
              (json{{"cloud_type", "Azure Blob"}, {"key", "k"}, {"user", "admin"}, {"ip", appliance.host()},
                    {"uid", appliance.uidOf("admin")}}));
    for (const json& input : {json{{"cloudType", "Azure Blob"}, {"key", "beside, not inside"}},
                              json{{"cloudType", ""}, {"accountData", account}},
                              json{{"cloudType", "Azure Blob"}, {"accountData", "not a dictionary"}}}) {
        EXPECT_TRUE(sentBody(member, input).is_null()) << input.dump();
        EXPECT_EQ(lastReply["result"], 1026);
    }
}

TEST_F(CloudTemplateTest, HooksReplaceTheCheckAndTheBodyAndSeeEveryReply) {
    int replies = 0;
    const CloudMember member{
        "tplHooks",
        "tpl",
        {required("ignored")},
        Identity::UidAndDomain,
        Layout::EachKey,
        LogLines{.label = "tplRenamed"},
        [](const json& input) { return input.contains("go") ? 0LL : 1026LL; },
        [](const json& input, const json& entry) { return json{{"built", input["go"]}, {"at", entry["ip"]}}; },
        [&replies](Fernlink_Cloud&, const json&, const json&, json& reply) { reply["replies"] = ++replies; },
        [](Fernlink_Cloud&, const json&, json& reply) { reply["after"] = true; }};
    EXPECT_EQ(sentBody(member, {{"go", 3}}), (json{{"built", 3}, {"at", appliance.host()}}));
    EXPECT_EQ(lastReply["replies"], 1);
    EXPECT_EQ(lastReply["after"], true);
    EXPECT_TRUE(sentBody(member, {{"ignored", 1}}).is_null());
    EXPECT_EQ(lastReply, (json{{"result", 1026}, {"resultStr", "invalid parameter"}, {"data", json::object()},
                               {"after", true}}));
    // An expired session: the reply hook sees both attempts' replies.
    appliance.expireTokens();
    sentBody(member, {{"go", 4}});
    EXPECT_EQ(lastReply["replies"], 3);
    EXPECT_EQ(serviceCalls("tpl").size(), 2u);
    EXPECT_NE(logText().find("========== tplRenamed start, inputDict = "), std::string::npos);
    EXPECT_EQ(logText().find("tplHooks"), std::string::npos);
}

}  // namespace
}  // namespace cloud_test
