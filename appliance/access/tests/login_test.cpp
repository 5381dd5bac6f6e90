#include "appliance/access/tests/appliance_client_fixture.h"

namespace appliance_client_test {
namespace {

// A client that records the logouts a login asks for.
class RecordingClient : public Fernlink_Curl {
public:
    RecordingClient(const std::string& group, const std::string& log, const TestAppliance& appliance)
        : Fernlink_Curl(group, log), appliance_(appliance) {}
    json logout(const json& input) override {
        logouts.push_back(input);
        loginsBeforeLogout = appliance_.requestCount(kLoginPath);
        return Fernlink_Curl::logout(input);
    }
    std::vector<json> logouts;
    std::size_t loginsBeforeLogout = 0;

private:
    const TestAppliance& appliance_;
};

class LoginTest : public ApplianceClientTest {
protected:
    // EXPECTED's keys as the registry file holds them now.
    void expectStored(const json& expected) {
        const json stored = storedEntry();
        for (const auto& [key, value] : expected.items()) EXPECT_EQ(stored.value(key, json()), value) << key;
    }
};

TEST_F(LoginTest, LoginAgainstTheAppliance) {
    appliance.addAccount("carol", "pw2", "AD");
    struct Case {
        const char* what;
        json stored;  // over the default entry
        json input;
        int result;
        const char* text;  // a part of "resultStr"
        std::size_t logins;
        json after;  // the stored keys afterwards; "token" stands for the new token
    };
    const Case cases[] = {
        {"stored credentials", {}, {{"wwn", kWwn}}, 0, "no error", 1,
         {{"nas_token", "token"}, {"nas_user", "admin"}, {"nas_domain", "Local"}}},
        {"given credentials and flags", {{"nas_user", ""}},
         {{"wwn", kWwn}, {"username", "carol"}, {"password", "pw2"}, {"auto_login", "yes"}, {"account_login", ""}},
         0, "no error", 1,
         {{"nas_token", "token"}, {"nas_user", "carol"}, {"nas_password", "pw2"}, {"nas_domain", "AD"},
          {"auto_login", "yes"}, {"account_login", "no"}}},
        {"no stored user", {{"nas_user", ""}}, {{"wwn", kWwn}}, 514, "invalid username or password", 0,
         {{"nas_token", "stale-token"}}},
        {"given user without password", {{"nas_user", ""}, {"nas_password", ""}},
         {{"wwn", kWwn}, {"username", "admin"}}, 514, "invalid username or password", 0, {}},
        {"wrong password", {}, {{"wwn", kWwn}, {"username", "admin"}, {"password", "bad"}}, 514,
         "invalid username or password", 1, {{"nas_token", "stale-token"}, {"nas_password", "pw"}}},
        {"unknown account turns automatic login off", {{"nas_user", ""}, {"auto_login", "yes"}},
         {{"wwn", kWwn}, {"username", "ghost"}, {"password", "x"}}, 514, "Account [ghost] doesn't exist", 1,
         {{"auto_login", "no"}, {"nas_token", "stale-token"}}},
        {"no wwn", {}, {{"username", "admin"}, {"password", "pw"}}, 1026, "invalid parameter", 0, {}},
        {"unknown wwn", {}, {{"wwn", "nope"}}, 16384, "device not found", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeEntry(c.stored);
        appliance.clearRequests();
        const json reply = client->loginNAS(c.input);
        EXPECT_EQ(reply["result"], c.result);
        EXPECT_NE(reply["resultStr"].get<std::string>().find(c.text), std::string::npos) << reply["resultStr"];
        EXPECT_EQ(logins(), c.logins);
        json after = c.after;
        if (after.is_object() && after.value("nas_token", "") == "token") after["nas_token"] = lastToken();
        expectStored(after);
        if (c.result == 0) {
            EXPECT_EQ(reply["data"].at(0)["username"], storedEntry()["nas_user"]);
            EXPECT_EQ(appliance.requests().back().json()["id"], storedEntry()["nas_user"]);
        } else {
            EXPECT_EQ(reply["data"], json::array());
        }
    }
    // The password is stored enciphered.
    EXPECT_EQ(registryFile().dump().find("pw2"), std::string::npos);
}

TEST_F(LoginTest, LoginRepliesOfOtherShapes) {
    struct Case {
        const char* what;
        json data;     // the reply's user list
        bool token;    // the reply carries a "Nasinfo" header
        json after;
    };
    const Case cases[] = {
        {"user name null", {{{"username", nullptr}, {"type", "AD"}}}, true,
         {{"nas_user", "admin"}, {"nas_domain", "AD"}, {"nas_token", "tok-1"}}},
        {"no user list", nullptr, true, {{"nas_user", "admin"}, {"nas_domain", "Local"}, {"nas_token", "tok-1"}}},
        {"another name", {{{"username", "Admin"}}}, true, {{"nas_user", "Admin"}, {"nas_token", "tok-1"}}},
        {"no token", {{{"username", "other"}}}, false, {{"nas_user", "admin"}, {"nas_token", "stale-token"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeEntry({{"nas_domain", ""}});
        appliance.onPath(
            kLoginPath,
            [&](const RecordedRequest&) {
                json body = {{"result", 0}};
                if (!c.data.is_null()) body["data"] = c.data;
                CannedReply reply = CannedReply::json(body);
                if (c.token) reply.headers.emplace_back("Nasinfo", "tok-1");
                return reply;
            },
            /*needsToken=*/false);
        const json reply = client->loginNAS({{"wwn", kWwn}});
        EXPECT_EQ(reply["result"], 0);
        EXPECT_EQ(reply["data"], c.data.is_null() ? json::array() : c.data);
        expectStored(c.after);
    }
}

TEST_F(LoginTest, AnotherUserLogsTheStoredOneOutFirstButValidationDoesNot) {
    RecordingClient recording(group_, logPath(), appliance);
    storeEntry({{"nas_user", "olduser"}, {"nas_password", "oldpw"}});

    json reply = recording.validateNasUser({{"wwn", kWwn}, {"username", "admin"}, {"password", "pw"}});
    EXPECT_EQ(reply["result"], 0);
    EXPECT_TRUE(recording.logouts.empty());
    expectStored({{"nas_user", "olduser"}, {"nas_password", "oldpw"}, {"nas_token", "stale-token"}});
    EXPECT_EQ(recording.validateNasUser({{"wwn", kWwn}, {"username", "admin"}, {"password", "no"}})["result"], 514);

    reply = recording.loginNAS({{"wwn", kWwn}, {"username", "admin"}, {"password", "pw"}});
    EXPECT_EQ(reply["result"], 0);
    ASSERT_EQ(recording.logouts.size(), 1u);
    EXPECT_EQ(recording.logouts[0], (json{{"wwn", kWwn}, {"username", "olduser"}}));
    EXPECT_EQ(recording.loginsBeforeLogout, 2u);  // the two validations only
    expectStored({{"nas_user", "admin"}, {"nas_password", "pw"}, {"nas_token", lastToken()}});

    recording.loginNAS({{"wwn", kWwn}, {"username", "admin"}, {"password", "pw"}});
    EXPECT_EQ(recording.logouts.size(), 1u);  // the same user again: nobody to log out
}

TEST_F(LoginTest, StartAndEndLinesWithholdPasswords) {
    appliance.addAccount("carol", "pw-secret-9");
    storeEntry({{"nas_user", ""}});
    client->loginNAS({{"wwn", kWwn}, {"username", "carol"}, {"password", "pw-secret-9"}});
    client->validateNasUser({{"wwn", kWwn}, {"username", "carol"}, {"password", "pw-secret-9"}});
    const std::string log = readBytes(logPath());
    for (const char* line : {"========== loginNAS start, inputDict = ", "========== loginNAS end, retDict = ",
                             "========== validateNasUser start, inputDict = ",
                             "========== validateNasUser end, retDict = "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("pw-secret-9"), std::string::npos);
    EXPECT_EQ(log.find(lastToken()), std::string::npos);
}

TEST_F(LoginTest, NoFileOfTheRoadHoldsAKnownPasswordOrToken) {
    // A password with ";" and a blank, as a raw value would hold it.
    const std::string password = "Kn0wn;pass word-7731";
    appliance.addAccount("carol", password);
    storeEntry({{"nas_user", ""}});
    ASSERT_EQ(client->loginNAS({{"wwn", kWwn}, {"username", "carol"}, {"password", password}})["result"], 0);
    const std::string token = lastToken();
    ASSERT_FALSE(token.empty());
    // The user record echoes the password and tokens inside its body, at any depth.
    appliance.setServiceReply(
        "nas_user_view",
        CannedReply::json({{"addition",
                            {{"uid", 7},
                             {"dm_type", "local"},
                             {"password", password},
                             {"sessions", {{{"token", token}, {"note", "nas_password=" + password}}}}}}}));
    ASSERT_EQ(client->getNASUserData({{"wwn", kWwn}})["result"], 0);
    // A body that is not JSON shows only its length.
    appliance.setServiceReply("nas_user_view", CannedReply::text(200, "[password=" + password + " token=" + token));
    client->getNASUserData({{"wwn", kWwn}});
    client->validateNasUser({{"wwn", kWwn}, {"username", "carol"}, {"password", password}});

    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string text = readBytes(entry.path().string());
        // The registry keeps the session token (it is the owner's alone); nothing else may.
        const bool registry = entry.path() == registryPath();
        for (const std::string& secret : {password, std::string("Kn0wn"), std::string("word-7731"), token}) {
            if (secret != token || !registry) {
                EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << entry.path() << ":\n" << text;
            }
        }
    }
    EXPECT_GE(files, 2u);  // the registry and the log at least
    const std::string log = readBytes(logPath());
    EXPECT_NE(log.find("retDict = "), std::string::npos);
    EXPECT_NE(log.find("bytes>"), std::string::npos) << log;  // the raw body by its length
}

TEST_F(LoginTest, CheckNASRequestData) {
    appliance.setServiceReply("nas_user_view", CannedReply::json({{"addition", {{"uid", 7}, {"dm_type", "local"}}}}));
    struct Case {
        const char* what;
        json stored;
        const char* resultStr;
        std::size_t logins;
        std::size_t views;
    };
    const Case cases[] = {
        {"no token", {{"nas_token", ""}}, "no error", 1, 0},
        {"no token, no user id", {{"nas_token", ""}, {"nas_uid", ""}}, "no error", 1, 1},
        {"no password", {{"nas_token", ""}, {"nas_password", nullptr}}, "invalid username or password", 0, 0},
        {"login refused", {{"nas_token", ""}, {"nas_uid", ""}, {"nas_password", "bad"}},
         "invalid username or password", 1, 0},
        {"complete session", {}, "no error", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeEntry(c.stored);
        appliance.clearRequests();
        const json reply = client->checkNASRequestData(*client->getSubsysInfoFromWWN(kWwn));
        EXPECT_FALSE(reply.contains("result"));
        EXPECT_EQ(reply["resultStr"], c.resultStr);
        EXPECT_EQ(logins(), c.logins);
        EXPECT_EQ(serviceRequests("nas_user_view"), c.views);
    }
    EXPECT_EQ(client->checkNASRequestData({{"nas_user", "admin"}})["resultStr"], "invalid data buffer");
}

TEST_F(LoginTest, GetNASUserData) {
    struct Case {
        const char* what;
        json stored;
        CannedReply view;
        int result;
        std::size_t logins;
        std::size_t views;
        const char* storedUid;
    };
    const json record = {{"addition", {{"uid", 1001}, {"dm_type", "local"}, {"username", "admin"}}}};
    const Case cases[] = {
        {"user id stored", {}, CannedReply::json(record), 0, 1, 1, "1001"},
        {"no token: login first", {{"nas_token", ""}}, CannedReply::json(record), 0, 1, 1, "1001"},
        {"no user id in the reply", {}, CannedReply::json({{"addition", {{"dm_type", "local"}}}}), 1030, 1, 1, ""},
        {"no domain type", {}, CannedReply::json({{"addition", {{"uid", "5"}}}}), 1030, 1, 1, ""},
        {"reply body not JSON", {}, CannedReply::text(200, "{oops"), 1030, 1, 1, ""},
        {"addition nested 100 000 levels deep", {},
         CannedReply::text(200, "{\"addition\":" + std::string(100000, '[') + std::string(100000, ']') + "}"), 1030, 1,
         1, ""},
        {"reply text, no body", {}, CannedReply::text(200, "oops"), 1, 1, 1, ""},
        {"reply without a body", {}, CannedReply::text(200, ""), 1, 1, 1, ""},
        {"refused", {}, CannedReply::text(400, "no such user (0x402)"), 1026, 1, 1, ""},
        {"login fails", {{"nas_token", ""}, {"nas_password", "bad"}}, CannedReply::json(record), 514, 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json stored = {{"nas_uid", ""}, {"auto_login", "yes"}};
        if (c.stored.is_object()) stored.update(c.stored);
        storeEntry(stored);
        appliance.setServiceReply("nas_user_view", c.view);
        appliance.clearRequests();
        // The stale token of the entry costs one refused request, one login and one repeat.
        const json reply = client->getNASUserData({{"wwn", kWwn}});
        EXPECT_EQ(reply["result"], c.result) << reply;
        EXPECT_EQ(logins(), c.logins);
        const std::size_t refused = c.stored.contains("nas_token") ? 0 : 1;
        EXPECT_EQ(serviceRequests("nas_user_view"), c.views + (c.views ? refused : 0));
        expectStored({{"nas_uid", c.storedUid}});
        if (c.result == 0) {
            EXPECT_EQ(reply["resultStr"], "no error");
            EXPECT_EQ(reply["data"]["addition"]["uid"], 1001);
            EXPECT_EQ(reply["data"]["addition"]["password"], "");
            EXPECT_EQ(reply["data"]["addition"]["auto_login"], "yes");
            EXPECT_EQ(reply["data"]["addition"]["account_login"], "no");
            EXPECT_EQ(appliance.requests().back().json(), (json{{"username", "admin"}}));
            EXPECT_EQ(appliance.requests().back().header("Nasinfo"), lastToken());
        }
    }

    // Without a stored user nothing is sent and the record is empty.
    storeEntry({{"nas_user", ""}});
    appliance.clearRequests();
    const json empty = client->getNASUserData({{"wwn", kWwn}});
    EXPECT_EQ(empty["result"], 0);
    EXPECT_EQ(empty["data"]["data"], json::array());
    EXPECT_EQ(empty["data"]["addition"]["uid"], "0");
    EXPECT_EQ(empty["data"]["addition"]["event_id_str"], "0x00000000");
    EXPECT_TRUE(appliance.requests().empty());
    EXPECT_EQ(client->getNASUserData(json::object())["result"], 1026);
    EXPECT_EQ(client->getNASUserData({{"wwn", "nope"}})["result"], 16384);
}

}  // namespace
}  // namespace appliance_client_test
