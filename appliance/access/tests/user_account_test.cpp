// The account, binding, user list and permission wrappers against the test
// appliance over real HTTPS.
#include "appliance/access/tests/appliance_client_fixture.h"

#include "platform/fixed_paths.h"


namespace appliance_client_test {
namespace {

using Method = json (Fernlink_Curl::*)(const json&);

const json kAnswer = {{"result", 0}, {"data", json::array({{{"name", "x"}}})}};
// A 401 body that every renewal test but the exact one accepts.
constexpr const char* kBothTexts = "Unauthorized. Not authorized";

class UserAccountTest : public ApplianceClientTest {
protected:
    void SetUp() override {
        ApplianceClientTest::SetUp();
        if (IsSkipped()) return;
        for (const char* service :
             {"ez_acc_chpass", "ez_acc_bind_dev_req", "ez_acc_bind_dev_set", "ez_acc_bind_dev_get",
              "ez_acc_bind_dev_list", "ez_acc_add", "ez_admin_chgpasswd_st", "lo_user_set", "setting_net_list",
              "nas_user_list", "nas_user_grp_list", "nas_user_perm_list", "perm_list", "perm_edit_begin",
              "perm_edit_cancel", "perm_edit_apply", "perm_edit_get", "perm_edit_set"})
            appliance.setServiceReply(service, CannedReply::json(kAnswer));
    }

    // A session the appliance knows: a login with the stored credentials.
    void loggedIn(const json& extra = json::object()) {
        storeEntry(extra);
        ASSERT_EQ(client->loginNAS({{"wwn", kWwn}})["result"], 0);
        appliance.clearRequests();
    }

    // The last request of SERVICE.
    testing_support::RecordedRequest last(const std::string& service) const {
        testing_support::RecordedRequest found;
        for (const auto& request : appliance.requests())
            if (request.service() == service) found = request;
        return found;
    }
};

json withWwn(json input) {
    input["wwn"] = kWwn;
    return input;
}

// Every wrapper refuses a missing or empty key, and an appliance the registry
// does not know, before anything reaches the appliance.
TEST_F(UserAccountTest, RequiredKeysAndUnknownAppliancesSendNothing) {
    storeEntry({{"nas_token", nullptr}});  // a request would log in first
    struct Row {
        const char* method;
        Method call;
        json complete;                     // all required keys beside "wwn"
        std::vector<const char*> mayBeEmpty;  // keys that may be the empty text
        json noData = json::object();      // the "data" of a refusal
    };
    const std::vector<Row> rows = {
        {"changeNASUserPassword", &Fernlink_Curl::changeNASUserPassword, {{"username", "u"}, {"new_passwd", "n"}}, {}},
        {"requestAccountBinding", &Fernlink_Curl::requestAccountBinding,
         {{"username", "u"}, {"fullname", "f"}, {"dev_id", "d"}, {"req_type", "r"}}, {"req_type"}},
        {"setAccountBinding", &Fernlink_Curl::setAccountBinding,
         {{"username", "u"}, {"dev_id", "d"}, {"accept", "1"}}, {}},
        {"getAccountBinding", &Fernlink_Curl::getAccountBinding, {{"username", "u"}, {"dev_id", "d"}}, {}},
        {"listAccountBinding", &Fernlink_Curl::listAccountBinding, json::object(), {}},
        {"createLocalAccount", &Fernlink_Curl::createLocalAccount,
         {{"dev_id", "d"}, {"username", "u"}, {"fullname", "f"}}, {}},
        {"getAdminChangePwdState", &Fernlink_Curl::getAdminChangePwdState, json::object(), {}},
        {"setLocalAccountInfo", &Fernlink_Curl::setLocalAccountInfo,
         {{"username", "u"}, {"fullname", "f"}, {"email", "e"}}, {"fullname", "email"}},
        {"getNASUserData", &Fernlink_Curl::getNASUserData, json::object(), {}},
        {"settingNetList", &Fernlink_Curl::settingNetList, json::object(), {}},
        {"nasUserList", &Fernlink_Curl::nasUserList, json::object(), {}},
        {"nasUserGroupList", &Fernlink_Curl::nasUserGroupList, json::object(), {}},
        {"nasUserPermList", &Fernlink_Curl::nasUserPermList, json::object(), {}},
        {"permList", &Fernlink_Curl::permList, json::object(), {}},
        {"permEditBegin", &Fernlink_Curl::permEditBegin, json::object(), {}},
        {"permEditCancel", &Fernlink_Curl::permEditCancel, json::object(), {}},
        {"permEditApply", &Fernlink_Curl::permEditApply, json::object(), {}},
        {"permEditGet", &Fernlink_Curl::permEditGet, json::object(), {}},
        {"permEditSet", &Fernlink_Curl::permEditSet, json::object(), {}},
        {"nasUserRedirect", &Fernlink_Curl::nasUserRedirect, json::object(), {}, json::array()},
    };
    platform::setFixedPath("xdg_open", (root_ / "no-opener").string());  // a page never opens here
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        const json refused = {{"result", 1026}, {"resultStr", ""}, {"data", row.noData}};
        const json unknown = {{"result", 16384}, {"resultStr", ""}, {"data", row.noData}};
        Fernlink_Curl& c = *client;
        EXPECT_EQ((c.*row.call)(row.complete), refused) << "no wwn";
        json emptyWwn = row.complete;
        emptyWwn["wwn"] = "";
        EXPECT_EQ((c.*row.call)(emptyWwn), refused) << "empty wwn";
        for (const auto& [key, value] : row.complete.items()) {
            json without = withWwn(row.complete);
            without.erase(key);
            EXPECT_EQ((c.*row.call)(without), refused) << "without " << key;
            const bool mayBeEmpty = std::find(row.mayBeEmpty.begin(), row.mayBeEmpty.end(), key) != row.mayBeEmpty.end();
            if (mayBeEmpty) continue;
            json empty = withWwn(row.complete);
            empty[key] = "";
            EXPECT_EQ((c.*row.call)(empty), refused) << "empty " << key;
        }
        json otherWwn = row.complete;
        otherWwn["wwn"] = "2000001378ACFFFF";
        for (const char* key : row.mayBeEmpty) otherWwn[key] = "";
        EXPECT_EQ((c.*row.call)(otherWwn), unknown) << "unknown wwn";
    }
    platform::setFixedPath("xdg_open", "");
    // "accept" must hold a whole number and nothing else.
    const json refused = {{"result", 1026}, {"resultStr", ""}, {"data", json::object()}};
    for (const json& accept : {json("yes"), json("1.5"), json(" 1"), json("2x"), json(1.5), json(true)})
        EXPECT_EQ(client->setAccountBinding({{"wwn", kWwn}, {"username", "u"}, {"dev_id", "d"}, {"accept", accept}}),
                  refused)
            << accept.dump();
    // A new password of another type would reach the appliance and then be
    // stored as the empty text.
    for (const json& password : {json(123456), json(true), json::array({"n"}), json{{"p", "n"}}})
        EXPECT_EQ(client->changeNASUserPassword({{"wwn", kWwn}, {"username", "admin"}, {"new_passwd", password}}),
                  refused)
            << password.dump();
    EXPECT_EQ(storedEntry()["nas_password"], "pw");
    EXPECT_TRUE(appliance.requests().empty());
}

TEST_F(UserAccountTest, BodiesCarryTheSessionUserAndTheInputAsTheRowsSay) {
    loggedIn();
    struct Case {
        const char* service;
        Method call;
        json input;
        json body;
    };
    const Case cases[] = {
        {"ez_acc_bind_dev_set", &Fernlink_Curl::setAccountBinding,
         {{"username", "bob"}, {"dev_id", "D1"}, {"accept", "1"}},
         {{"owner", "admin"}, {"username", "bob"}, {"dev_id", "D1"}, {"accept", 1}}},
        {"ez_acc_bind_dev_list", &Fernlink_Curl::listAccountBinding, {{"extra", 1}}, {{"owner", "admin"}}},
        {"ez_acc_add", &Fernlink_Curl::createLocalAccount,
         {{"username", "bob"}, {"dev_id", "D1"}, {"fullname", "Bob B"}},
         {{"owner", "admin"}, {"username", "bob"}, {"dev_id", "D1"}, {"fullname", "Bob B"}}},
        {"lo_user_set", &Fernlink_Curl::setLocalAccountInfo, {{"username", "bob"}, {"fullname", "B"}, {"email", ""}},
         {{"owner", "admin"}, {"username", "bob"}, {"fullname", "B"}, {"email", ""}}},
        {"setting_net_list", &Fernlink_Curl::settingNetList, {{"page", 2}}, json::object()},
        {"nas_user_list", &Fernlink_Curl::nasUserList,
         {{"page", 1}, {"pagesize", 20}, {"page_size", 99}, {"search", "a"}, {"sort", "name"}, {"direct", "asc"}},
         {{"page", 1}, {"page_size", 20}, {"search", "a"}, {"sort", "name"}, {"direct", "asc"}}},
        {"nas_user_grp_list", &Fernlink_Curl::nasUserGroupList, json::object(), json::object()},
        {"nas_user_perm_list", &Fernlink_Curl::nasUserPermList, {{"user", ""}}, {{"user", ""}}},
        {"nas_user_perm_list", &Fernlink_Curl::nasUserPermList, json::object(), {{"user", "admin"}}},
        {"perm_list", &Fernlink_Curl::permList, {{"fullpath", "/Pool/a"}, {"pagesize", 5}},
         {{"full_path", "/Pool/a"}, {"page_size", 5}}},
        {"perm_edit_apply", &Fernlink_Curl::permEditApply,
         {{"fullpath", "/Pool/a"}, {"pagedata", json::array({1})}, {"token", "edit-7"}},
         {{"full_path", "/Pool/a"}, {"page_data", json::array({1})}, {"token", "edit-7"}}},
        {"perm_edit_set", &Fernlink_Curl::permEditSet, {{"fullpath", "/p"}, {"token", "t"}, {"page", 3}},
         {{"full_path", "/p"}, {"token", "t"}, {"page", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " " + c.input.dump());
        const json reply = (client.get()->*c.call)(withWwn(c.input));
        const auto request = last(c.service);
        EXPECT_EQ(request.json(), c.body);
        EXPECT_EQ(request.header("Nasinfo"), lastToken());
        const bool session = std::string(c.service).rfind("perm_", 0) == 0;
        EXPECT_EQ(reply["result"], session ? 200 : 0);
        EXPECT_EQ(reply["data"], kAnswer);
    }
    // Without "user" and without a stored user the folder list asks with {}.
    storeEntry({{"nas_user", ""}, {"nas_token", lastToken()}});
    client->nasUserPermList({{"wwn", kWwn}});
    EXPECT_EQ(last("nas_user_perm_list").json(), json::object());
    EXPECT_EQ(logins(), 0u);
}

// The new password is stored only after a success, and only when the
// changed user is the session's own.
TEST_F(UserAccountTest, PasswordChangeIsStoredOnlyForTheSessionsOwnUser) {
    loggedIn();
    const json own = {{"wwn", kWwn}, {"username", "admin"}, {"new_passwd", "n3w-secret"}};
    EXPECT_EQ(client->changeNASUserPassword(own)["result"], 0);
    EXPECT_EQ(last("ez_acc_chpass").json(),
              (json{{"owner", "admin"}, {"username", "admin"}, {"old_passwd", "pw"}, {"password", "n3w-secret"}}));
    EXPECT_EQ(storedEntry()["nas_password"], "n3w-secret");

    const json other = {{"wwn", kWwn}, {"username", "bob"}, {"new_passwd", "bobs-secret"}};
    EXPECT_EQ(client->changeNASUserPassword(other)["result"], 0);
    EXPECT_EQ(last("ez_acc_chpass").json()["old_passwd"], "n3w-secret");
    EXPECT_EQ(storedEntry()["nas_password"], "n3w-secret");

    appliance.setServiceReply("ez_acc_chpass", CannedReply::text(200, "{not json"));
    EXPECT_EQ(client->changeNASUserPassword({{"wwn", kWwn}, {"username", "admin"}, {"new_passwd", "lost"}}),
              (json{{"result", 1030}, {"resultStr", ""}, {"data", json::object()}}));
    appliance.setServiceReply("ez_acc_chpass", CannedReply::text(400, "refused (0x402)"));
    EXPECT_EQ(client->changeNASUserPassword({{"wwn", kWwn}, {"username", "admin"}, {"new_passwd", "lost"}})["result"],
              1026);
    EXPECT_EQ(storedEntry()["nas_password"], "n3w-secret");

    const std::string log = readBytes(logPath());
    EXPECT_NE(log.find("========== changeNASUserPassword start, inputDict = "), std::string::npos);
    for (const char* secret : {"n3w-secret", "bobs-secret", "lost", "\"pw\""})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    for (const std::string& token : appliance.issuedTokens()) EXPECT_EQ(log.find(token), std::string::npos);
}

// The binding requests need no session: no token is sent and nobody logs in,
// even for an appliance without stored credentials.
TEST_F(UserAccountTest, BindingRequestsNeedNoSession) {
    storeEntry({{"nas_user", nullptr}, {"nas_password", nullptr}, {"nas_token", nullptr}});
    appliance.onPath(
        kServicePath, [](const RecordedRequest&) { return CannedReply::json(kAnswer); }, /*needsToken=*/false);
    const json request = {{"wwn", kWwn}, {"username", "u"}, {"fullname", "F"}, {"dev_id", "D"}, {"req_type", ""}};
    EXPECT_EQ(client->requestAccountBinding(request),
              (json{{"result", 0}, {"resultStr", "no error"}, {"data", kAnswer}}));
    EXPECT_EQ(last("ez_acc_bind_dev_req").json(),
              (json{{"username", "u"}, {"fullname", "F"}, {"dev_id", "D"}, {"req_type", ""}}));
    EXPECT_EQ(client->getAccountBinding({{"wwn", kWwn}, {"username", "u"}, {"dev_id", "D"}})["result"], 0);
    EXPECT_EQ(client->getAdminChangePwdState({{"wwn", kWwn}})["result"], 0);
    const auto state = last("ez_admin_chgpasswd_st");
    EXPECT_EQ(state.body, "");
    for (const auto& sent : appliance.requests()) EXPECT_FALSE(sent.hasHeader("Nasinfo")) << sent.target;
    EXPECT_EQ(logins(), 0u);
    EXPECT_EQ(appliance.requests().size(), 3u);
}

TEST_F(UserAccountTest, ARefusedSessionCostsOneLoginAndOneRepeat) {
    storeEntry();  // a token the appliance never issued
    appliance.setUnauthorizedText(kBothTexts);
    const json reply = client->permList({{"wwn", kWwn}, {"fullpath", "/Pool/a"}});
    EXPECT_EQ(reply["result"], 200);
    EXPECT_EQ(reply["data"], kAnswer);
    EXPECT_EQ(serviceRequests("perm_list"), 2u);
    EXPECT_EQ(logins(), 1u);

    // Refused again after the renewed login: returned as it came, no third request.
    appliance.clearRequests();
    appliance.onService("perm_edit_get", [](const RecordedRequest&) { return CannedReply::text(401, kBothTexts); });
    EXPECT_EQ(client->permEditGet({{"wwn", kWwn}})["result"], 401);
    EXPECT_EQ(serviceRequests("perm_edit_get"), 2u);
    EXPECT_EQ(logins(), 1u);

    // The list road renews the same way; the password state never does.
    appliance.clearRequests();
    appliance.expireTokens();
    EXPECT_EQ(client->nasUserList({{"wwn", kWwn}})["result"], 0);
    EXPECT_EQ(serviceRequests("nas_user_list"), 2u);
    appliance.clearRequests();
    appliance.onService("ez_admin_chgpasswd_st",
                        [](const RecordedRequest&) { return CannedReply::text(401, kBothTexts); });
    EXPECT_EQ(client->getAdminChangePwdState({{"wwn", kWwn}})["result"], 401);
    EXPECT_EQ(serviceRequests("ez_admin_chgpasswd_st"), 1u);
    EXPECT_EQ(logins(), 0u);
}

}  // namespace
}  // namespace appliance_client_test
