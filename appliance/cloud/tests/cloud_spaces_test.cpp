// Cloud spaces: what each member sends, the host's "pin" and "newest" flags
// merged into the list replies and kept in the registry entry, the flag
// change, and the list refresh after an add, delete or change.
#include "appliance/cloud/tests/cloud_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace cloud_test {
namespace {

using Member = json (Fernlink_Cloud::*)(const json&);

const json kInvalid = {{"result", 1026}, {"resultStr", "invalid parameter"}, {"data", json::object()}};

json space(const char* name, json id, int pin, int newest) {
    json out = {{"name", name}, {"pin", pin}, {"newest", newest}};
    if (!id.is_null()) out["id"] = id;
    return out;
}

class CloudSpacesTest : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        if (IsSkipped()) return;
        identity = {{"uid", appliance.uidOf("admin")}, {"domain", "Local"}};
    }
    // A logged-in entry whose host list is HOST (null: the entry has none).
    void storeHostList(const json& host) {
        storeLoggedInEntry();
        json entry = cloud->subsysSetting()->getSubsysInfoFromWWN(kWwn).value();
        if (host.is_null())
            entry.erase("cloudspaces");
        else
            entry["cloudspaces"] = host;
        cloud->subsysSetting()->setSubsysData(entry);
    }
    std::string registryBytes() const {
        std::ifstream in(std::filesystem::path(group_) / "VeltrixSList.json", std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    json body(const std::string& service, std::size_t i = 0) { return serviceCalls(service).at(i).json(); }
    json with(json extra) {
        extra.update(identity);
        return extra;
    }
    json identity;
};

// What each request member sends; only an add, delete or change that went
// through is followed by a list call.
TEST_F(CloudSpacesTest, EachMemberSendsItsKeys) {
    storeHostList(json::array());
    const json spaces = json::array({{{"name", "a"}}});
    const struct {
        Member member;
        json input;
        const char* service;
        json sent;
        bool refreshes;
    } cases[] = {
        {&Fernlink_Cloud::pubcldCloudspaceAdd, {{"cloudspaces", spaces}, {"ids", 1}}, "pubcld_cloudspace_add",
         {{"cloudspaces", spaces}}, true},
        {&Fernlink_Cloud::pubcldCloudspaceMod, {{"cloudspaces", spaces}}, "pubcld_cloudspace_mod",
         {{"cloudspaces", spaces}}, true},
        {&Fernlink_Cloud::pubcldCloudspaceDel, json::object(), "pubcld_cloudspace_del", {{"ids", json::array()}},
         true},
        {&Fernlink_Cloud::pubcldCloudspaceDel, {{"ids", {"1", "2"}}}, "pubcld_cloudspace_del",
         {{"ids", {"1", "2"}}}, true},
        {&Fernlink_Cloud::pubcldCloudspaceList, {{"page", 2}, {"pageSize", 20}}, "pubcld_cloudspace_list",
         {{"page", 2}, {"page_size", 20}}, false},
        {&Fernlink_Cloud::pubcldCloudspaceList, {{"pageSize", 20}}, "pubcld_cloudspace_list", json::object(),
         false},
        {&Fernlink_Cloud::pubcldCloudspaceListCheck, {{"feature", ""}}, "pubcld_cloudspace_list_check",
         json::object(), false},
        {&Fernlink_Cloud::pubcldCloudspaceListCheck, {{"feature", "f"}}, "pubcld_cloudspace_list_check",
         {{"feature", "f"}}, false},
        {&Fernlink_Cloud::pubcldCloudspaceTaskList, json::object(), "pubcld_cloudspace_task_list",
         {{"names", json::array()}}, false},
        {&Fernlink_Cloud::pubcldCloudspaceTaskList, {{"names", {"a"}}}, "pubcld_cloudspace_task_list",
         {{"names", {"a"}}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " " + c.input.dump());
        appliance.clearRequests();
        json in = c.input;
        in["wwn"] = kWwn;
        const json reply = (cloud.get()->*c.member)(in);
        EXPECT_EQ(reply["result"], 200) << reply.dump();
        EXPECT_EQ(body(c.service), with(c.sent));
        const std::size_t lists = serviceCalls("pubcld_cloudspace_list").size();
        EXPECT_EQ(requestCount(), c.refreshes ? 2u : 1u);
        if (c.refreshes) {
            EXPECT_EQ(lists, 1u);
            EXPECT_EQ(body("pubcld_cloudspace_list"), identity);  // the refresh names no page
        }
    }

    // An add or change without a list, or with an empty one, sends nothing and refreshes nothing.
    appliance.clearRequests();
    for (Member m : {&Fernlink_Cloud::pubcldCloudspaceAdd, &Fernlink_Cloud::pubcldCloudspaceMod})
        for (const json& in : {json{{"wwn", kWwn}}, json{{"wwn", kWwn}, {"cloudspaces", json::array()}},
                               json{{"cloudspaces", spaces}}})
            EXPECT_EQ((cloud.get()->*m)(in), kInvalid) << in.dump();
    EXPECT_EQ(requestCount(), 0u);
}

// A change answered 401 twice is not followed by a list call; the second
// 401 comes back.
TEST_F(CloudSpacesTest, NoRefreshAfterAFailedChange) {
    storeHostList(json::array());
    appliance.onService("pubcld_cloudspace_mod",
                        [](const RecordedRequest&) { return CannedReply::text(401, "Not authorized"); });
    const json reply = cloud->pubcldCloudspaceMod({{"wwn", kWwn}, {"cloudspaces", {{{"name", "a"}}}}});
    EXPECT_EQ(reply["result"], 401);
    EXPECT_EQ(serviceCalls("pubcld_cloudspace_mod").size(), 2u);
    EXPECT_EQ(loginCount(), 1u);
    EXPECT_TRUE(serviceCalls("pubcld_cloudspace_list").empty());
}

// The list replies: the caller gets the appliance's spaces with the host's
// flags filled in by name, and the host list follows the appliance's list.
TEST_F(CloudSpacesTest, ListRepliesMergeTheHostFlags) {
    const json a1 = {{"name", "a"}, {"id", "1"}};
    const struct {
        const char* what;
        json host;    // null: the entry has no host list at all
        json answer;  // the appliance's "data"
        json caller;  // the caller's "data"; null: the reply as it came
        json after;   // the host list afterwards; null: not written
    } cases[] = {
        {"the flags of a known space", json::array({space("a", "1", 1, 0)}), {{"data", {a1}}},
         {{"data", {space("a", "1", 1, 0)}}}, nullptr},
        {"a renamed space starts at 0", json::array({space("a", "1", 1, 0)}),
         {{"data", {{{"name", "b"}, {"id", "1"}}}}}, {{"data", {space("b", "1", 0, 0)}}},
         json::array({space("b", "1", 0, 0)})},
        {"an empty list empties the host list", json::array({space("a", "1", 1, 1)}),
         {{"data", json::array()}}, {{"data", json::array()}}, json::array()},
        {"only data and addition reach the caller", json::array({space("a", "1", 1, 0)}),
         {{"data", {a1}}, {"addition", {{"total", 1}}}, {"extra", 5}},
         {{"data", {space("a", "1", 1, 0)}}, {"addition", {{"total", 1}}}}, nullptr},
        {"no list: the reply as it came", json::array({space("a", "1", 1, 0)}), {{"addition", {{"total", 0}}}},
         nullptr, nullptr},
        {"an entry without a host list", nullptr, {{"data", {a1, {{"name", "c"}}}}},
         {{"data", {space("a", "1", 0, 0), space("c", nullptr, 0, 0)}}},
         json::array({space("a", "1", 0, 0), space("c", nullptr, 0, 0)})},
        {"the appliance's own flags win and are kept", json::array({space("a", "1", 1, 1)}),
         {{"data", {{{"name", "a"}, {"id", "1"}, {"pin", 0}, {"newest", 0}, {"size", 3}}}}},
         {{"data", {{{"name", "a"}, {"id", "1"}, {"pin", 0}, {"newest", 0}, {"size", 3}}}}},
         json::array({space("a", "1", 0, 0)})},
        {"one flag given: the other from the host", json::array({space("a", "1", 1, 1)}),
         {{"data", {{{"name", "a"}, {"id", "1"}, {"pin", 0}}}}}, {{"data", {space("a", "1", 0, 1)}}},
         json::array({space("a", "1", 0, 1)})},
        {"a new order alone is not written", json::array({space("a", "1", 1, 0), space("b", "2", 0, 1)}),
         {{"data", {{{"name", "b"}, {"id", "2"}}, a1}}}, {{"data", {space("b", "2", 0, 1), space("a", "1", 1, 0)}}},
         nullptr},
        {"a new space: the host list takes the appliance's order", json::array({space("a", "1", 1, 0)}),
         {{"data", {{{"name", "b"}, {"id", "2"}}, a1}}}, {{"data", {space("b", "2", 0, 0), space("a", "1", 1, 0)}}},
         json::array({space("b", "2", 0, 0), space("a", "1", 1, 0)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        storeHostList(c.host);
        appliance.setCloudReply("pubcld_cloudspace_list", c.answer);
        const std::string before = registryBytes();

        const json reply = cloud->pubcldCloudspaceList({{"wwn", kWwn}});

        EXPECT_EQ(reply["result"], 200);
        EXPECT_EQ(reply["data"], c.caller.is_null() ? c.answer : c.caller);
        if (c.after.is_null()) {
            EXPECT_EQ(registryBytes(), before) << "the registry was written";
        } else {
            EXPECT_EQ(storedEntry()["cloudspaces"], c.after);
        }
    }
}

// The list writes only the host list: what another program stored in the
// entry while the request was out stays.
TEST_F(CloudSpacesTest, AListWriteKeepsWhatOthersStoredMeanwhile) {
    storeHostList(json::array());
    const std::string group = group_;
    appliance.onService("pubcld_cloudspace_list", [group](const RecordedRequest&) {
        SubsysSetting other(group);
        json entry = other.getSubsysInfoFromWWN(kWwn).value();
        entry["auto_login"] = "yes";
        entry["nas_domain"] = "Changed";
        other.setSubsysData(entry);
        return CannedReply::json({{"data", {{{"name", "a"}, {"id", "1"}}}}});
    });
    cloud->pubcldCloudspaceList({{"wwn", kWwn}});
    const json stored = storedEntry();
    EXPECT_EQ(stored["cloudspaces"], json::array({space("a", "1", 0, 0)}));
    EXPECT_EQ(stored["auto_login"], "yes");
    EXPECT_EQ(stored["nas_domain"], "Changed");
}

// The flag change: only the host list changes, nothing is sent and no
// line is logged.
TEST_F(CloudSpacesTest, TheFlagChangeSetsTheHostListOnly) {
    const json host = json::array({space("a", "1", 0, 1), {{"name", "c"}, {"pin", 0}, {"newest", 0}}});
    const json ok = {{"result", 0}, {"resultStr", "no error"}, {"data", json::object()}};
    const json notFound = {{"result", 16384}, {"resultStr", "device not found"}, {"data", json::object()}};
    const struct {
        const char* what;
        json input;
        json reply;
        json after;  // null: not written
    } cases[] = {
        {"a named space gets the given flag", {{"wwn", kWwn}, {"cloudspaces", {{{"name", "a"}, {"pin", 1}}}}}, ok,
         json::array({space("a", "1", 1, 1), host[1]})},
        {"an unknown name changes nothing", {{"wwn", kWwn}, {"cloudspaces", {{{"name", "x"}, {"pin", 1}}}}}, ok,
         nullptr},
        {"a given id wins", {{"wwn", kWwn}, {"cloudspaces", {{{"name", "c"}, {"id", "9"}, {"newest", 1}}}}}, ok,
         json::array({host[0], space("c", "9", 0, 1)})},
        {"no flag in any element", {{"wwn", kWwn}, {"cloudspaces", {{{"name", "a"}}, "c"}}}, kInvalid, nullptr},
        {"an empty list", {{"wwn", kWwn}, {"cloudspaces", json::array()}}, kInvalid, nullptr},
        {"no list", {{"wwn", kWwn}}, kInvalid, nullptr},
        {"no wwn", {{"cloudspaces", {{{"name", "a"}, {"pin", 1}}}}}, kInvalid, nullptr},
        {"an unknown appliance", {{"wwn", "2000001378AC00FF"}, {"cloudspaces", {{{"name", "a"}, {"pin", 1}}}}},
         notFound, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        storeHostList(host);
        const std::string before = registryBytes();
        const std::size_t logSize = logText().size();

        EXPECT_EQ(cloud->pubcldCloudspaceUpdateConfig(c.input), c.reply);

        EXPECT_EQ(requestCount(), 0u);
        EXPECT_EQ(logText().size(), logSize) << logText().substr(logSize);
        if (c.after.is_null()) {
            EXPECT_EQ(registryBytes(), before) << "the registry was written";
        } else {
            EXPECT_EQ(storedEntry()["cloudspaces"], c.after);
        }
    }
}

// The list operations by themselves.
TEST(CloudSpaceListsTest, ConvertAndUpdate) {
    const json host = json::array({space("a", "1", 1, 0)});
    // Texts become spaces with both flags 0; other kinds are skipped; keys
    // other than the name and id are left behind.
    EXPECT_EQ(Fernlink_Cloud::convertCloudData(json::array({"a", 5, {{"name", "a"}, {"size", 1}}, {{"id", "7"}}}),
                                               host),
              json::array({space("a", nullptr, 0, 0), space("a", nullptr, 1, 0), {{"id", "7"}, {"pin", 0}, {"newest", 0}}}));
    EXPECT_EQ(Fernlink_Cloud::convertCloudData(json::array({{{"name", "z"}, {"pin", 1}}}), host),
              json::array({space("z", nullptr, 0, 0)}));
    // A space found by its id with a new name takes the new entry.
    EXPECT_EQ(Fernlink_Cloud::updateHostCloudSpaceData(json::array({space("b", "1", 0, 0)}), host),
              json::array({space("b", "1", 0, 0)}));
    // By name when not both carry an id.
    EXPECT_EQ(Fernlink_Cloud::updateHostCloudSpaceData(json::array({{{"name", "a"}}}), host),
              json::array({space("a", nullptr, 1, 0)}));
    EXPECT_FALSE(Fernlink_Cloud::checkHostCloudSpaceData(json::array(), nullptr));
    EXPECT_TRUE(Fernlink_Cloud::checkHostCloudSpaceData(json::array({space("a", "1", 1, 1)}), host));
    EXPECT_EQ(Fernlink_Cloud::modHostCloudSpaceData(json::array({space("a", nullptr, 1, 1)}), nullptr),
              json::array());
}

}  // namespace
}  // namespace cloud_test
