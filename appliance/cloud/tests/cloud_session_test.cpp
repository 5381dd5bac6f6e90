// The cloud client's session: the record lookup and its session check, the
// renewal after an expired session, login and logout, the failure replies,
// the log lines and the threads a call may come from.
#include "appliance/cloud/tests/cloud_fixture.h"

#include "fernlink/fernlink_curl.h"
#include "fernlink/fernlink_main_queue.h"
#include "fernlink/url_session.h"
#include "platform/dictionary/values.h"
#include "platform/main_queue.h"
#include "testing/joined_thread.h"

#include <atomic>
#include <thread>

namespace cloud_test {
namespace {

using platform::textOf;

const json kStart = {{"wwn", kWwn}, {"taskId", "7"}};

class CloudSessionTest : public CloudTest {
protected:
    // The rows of the volume table that are shares of the test appliance.
    std::size_t applianceRows() {
        std::size_t n = 0;
        for (const auto& row : volumes->rows()) n += row.source.find(appliance.host()) != std::string::npos;
        return n;
    }
};

// A first 401 whose text is exactly "Not authorized" or "unauthorized" costs
// one login and one repeat; any other text, or a second 401, comes back as
// the appliance gave it.
TEST_F(CloudSessionTest, OnlyTheExpiredSessionTextsRenewOnce) {
    const struct {
        const char* text;
        bool renewed;
    } cases[] = {{"Not authorized", true},
                 {"unauthorized", true},
                 {"Unauthorized", false},
                 {"Unauthorized. Not authorized", false},
                 {"", false}};  // no body: the transport's 400
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        storeCloudEntry();  // a token the appliance never issued
        appliance.setUnauthorizedText(c.text);
        appliance.clearRequests();

        const json reply = cloud->hbcldBackupTaskStart(kStart);

        EXPECT_EQ(serviceCalls("hbcld_backup_task_start").size(), c.renewed ? 2u : 1u);
        EXPECT_EQ(loginCount(), c.renewed ? 1u : 0u);
        if (c.renewed) {
            EXPECT_EQ(reply["result"], 200) << reply.dump();
            EXPECT_EQ(storedEntry()["nas_token"], appliance.issuedTokens().back());
            EXPECT_EQ(serviceCalls("hbcld_backup_task_start").back().json()["task_id"], "7");
        } else {
            const bool noBody = std::string(c.text).empty();
            EXPECT_EQ(reply, (json{{"result", noBody ? 400 : 401},
                                   {"resultStr", noBody ? "unauthorized" : c.text},
                                   {"data", json::object()}}));
        }
    }
}

TEST_F(CloudSessionTest, ASecondRefusalOrAFailedRenewalEndsTheCall) {
    storeLoggedInEntry();
    appliance.setServiceReply("hbcld_backup_task_start", CannedReply::text(401, "Not authorized"));
    EXPECT_EQ(cloud->hbcldBackupTaskStart(kStart)["result"], 401);
    EXPECT_EQ(serviceCalls("hbcld_backup_task_start").size(), 2u);
    EXPECT_EQ(loginCount(), 1u);

    // The renewal's login is refused: the first reply stands, one request sent.
    appliance.clearRequests();
    appliance.addAccount("admin", "changed elsewhere");
    appliance.expireTokens();
    appliance.onService("hbcld_backup_task_start", {});
    const json reply = cloud->hbcldBackupTaskStart(kStart);
    EXPECT_EQ(reply, (json{{"result", 401}, {"resultStr", "Not authorized"}, {"data", json::object()}}));
    EXPECT_EQ(serviceCalls("hbcld_backup_task_start").size(), 1u);
    EXPECT_EQ(loginCount(), 1u);
}

// The session check runs on a client that has the group folder: without a
// token it logs in, without uid or domain it reads the user's record, and
// stores both where the request's own read finds them, so the first
// request already carries the new token and the user's identity.
TEST_F(CloudSessionTest, TheSessionCheckLogsInAndFillsUidAndDomain) {
    appliance.addAccount("backup", "bpw", "AD");
    storeCloudEntry({{"nas_user", "backup"}, {"nas_password", "bpw"}, {"nas_token", ""}, {"nas_uid", ""},
                     {"nas_domain", nullptr}});

    const json reply = cloud->hbcldConfig({{"wwn", kWwn}});

    EXPECT_EQ(reply["result"], 200) << reply.dump();
    EXPECT_EQ(loginCount(), 1u);
    EXPECT_EQ(serviceCalls("nas_user_view").size(), 1u);
    const auto calls = serviceCalls("hbcld_config");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].header("Nasinfo"), appliance.issuedTokens().back());
    EXPECT_EQ(calls[0].json(), (json{{"uid", appliance.uidOf("backup")}, {"domain", "AD"}}));
    const json stored = storedEntry();
    EXPECT_EQ(stored["nas_uid"], appliance.uidOf("backup"));
    EXPECT_EQ(stored["nas_domain"], "AD");

    // Once stored, the next call asks for nothing but its own request.
    appliance.clearRequests();
    cloud->hbcldConfig({{"wwn", kWwn}});
    EXPECT_EQ(requestCount(), 1u);
}

// A session that another object stored or cleared meanwhile is the one the
// next call uses: each call reads the entry afresh from the registry.
TEST_F(CloudSessionTest, EachCallReadsTheEntryAfresh) {
    storeLoggedInEntry();
    ASSERT_EQ(cloud->hbcldConfig({{"wwn", kWwn}})["result"], 200);  // the entry is in the store's cache
    // Another client logs in anew: the next call goes out with its token at once.
    ASSERT_EQ(client->loginNAS({{"wwn", kWwn}})["result"], 0);
    appliance.clearRequests();
    EXPECT_EQ(cloud->hbcldConfig({{"wwn", kWwn}})["result"], 200);
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_EQ(serviceCalls("hbcld_config").at(0).header("Nasinfo"), appliance.issuedTokens().back());

    // ... and logs out: the session stays gone, nobody logs in again.
    client->logout({{"wwn", kWwn}});
    appliance.clearRequests();
    EXPECT_EQ(cloud->hbcldConfig({{"wwn", kWwn}})["result"], 401);
    EXPECT_EQ(loginCount(), 0u);
    const auto calls = serviceCalls("hbcld_config");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].hasHeader("Nasinfo"));
}

TEST_F(CloudSessionTest, UnknownAppliancesAndStoresWithoutAFolderAnswerDeviceNotFound) {
    storeLoggedInEntry();
    const json notFound = {{"result", 16384}, {"resultStr", "device not found"}, {"data", json::object()}};
    EXPECT_EQ(cloud->hbcldConfig({{"wwn", "2000001378AC00FF"}}), notFound);
    Fernlink_Cloud plain;
    EXPECT_EQ(plain.hbcldConfig({{"wwn", kWwn}}), notFound);
    EXPECT_EQ(plain.getSubsysDict(kWwn), (json{{"errorCode", 16384}, {"subsysDict", json::object()}}));
    plain.setGroupPath(group_);
    EXPECT_EQ(plain.hbcldConfig({{"wwn", kWwn}})["result"], 200);
    EXPECT_EQ(plain.GroupPath(), "");
    EXPECT_EQ(requestCount(), 1u);
}

TEST_F(CloudSessionTest, LogLinesFrameEveryMemberAndMaskCredentialsAtAnyDepth) {
    storeLoggedInEntry();
    const json input = {{"wwn", kWwn},
                        {"password", "Pass-1"},
                        {"schedule", {{"password", "Pass-2"}, {"key", "Key-3"}, {"secretKey", "Secret-4"}}},
                        {"filterTypes", json::array({{{"token", "Token-5"}, {"secret_key", "Secret-6"}}})},
                        {"policyRule", {{"accesskeySecret", "Secret-7"}, {"serverPassword", "Pass-8"}}}};
    cloud->hbcldBackupTaskAdd(input);  // no required keys: the failure reply, still both lines
    cloud->hbcldBackupTaskRelink(input);
    cloud->pubcldCheckSystemTime({{"wwn", kWwn}, {"password", "Pass-9"}});
    cloud->loginNAS({{"wwn", kWwn}, {"username", "admin"}, {"password", "pw"}});
    const std::string log = logText();
    for (const char* secret :
         {"Pass-1", "Pass-2", "Key-3", "Secret-4", "Token-5", "Secret-6", "Secret-7", "Pass-8", "Pass-9", "= pw;"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
    EXPECT_NE(log.find("========== hbcldBackupTaskAdd start, inputDict = "), std::string::npos);
    EXPECT_NE(log.find("========== hbcldBackupTaskAdd end, retDict = "), std::string::npos);
    EXPECT_NE(log.find("========== hbcldBackupTaskRelink end, retDict = "), std::string::npos);
    EXPECT_NE(log.find("========== loginNAS start, inputDict = "), std::string::npos);
    EXPECT_EQ(log.find("pubcldCheckSystemTime"), std::string::npos);
    EXPECT_EQ(requestCount(), 2u);  // the system time and the login
}

// A login stores the session's keys only; another user logs the stored one
// out first; an unknown account switches the automatic login off.
TEST_F(CloudSessionTest, LoginStoresOnlyTheSessionKeys) {
    storeCloudEntry({{"auto_login", "yes"}});
    // Another object changes the entry after this client has read it.
    cloud->subsysSetting()->getAllSubsysData();
    SubsysSetting other(group_);
    other.updateSingleSubsysData({{"wwn", kWwn}, {"alias", "renamed elsewhere"}});

    json reply = cloud->loginNAS({{"wwn", kWwn}, {"account_login", "yes"}});
    EXPECT_EQ(reply["result"], 0) << reply.dump();
    json stored = storedEntry();
    EXPECT_EQ(stored["alias"], "renamed elsewhere");
    EXPECT_EQ(stored["nas_token"], appliance.issuedTokens().back());
    EXPECT_EQ(stored["account_login"], "yes");

    appliance.addAccount("second", "spw");
    reply = cloud->loginNAS({{"wwn", kWwn}, {"username", "second"}, {"password", "spw"}});
    EXPECT_EQ(reply["result"], 0);
    stored = storedEntry();
    EXPECT_EQ(stored["nas_user"], "second");
    EXPECT_EQ(stored["nas_uid"], "");  // the first user's identity went with its logout

    storeCloudEntry({{"nas_user", "ghost"}, {"auto_login", "yes"}});
    reply = cloud->loginNAS({{"wwn", kWwn}});
    EXPECT_EQ(reply["result"], 514);  // the code in the appliance's text
    EXPECT_NE(textOf(reply, "resultStr").find("Account [ghost] doesn't exist"), std::string::npos) << reply.dump();
    EXPECT_EQ(storedEntry()["auto_login"], "no");
    EXPECT_EQ(storedEntry()["nas_user"], "ghost");

    const struct {
        json input;
        int result;
    } failures[] = {{{{"username", "a"}}, 1026}, {{{"wwn", "2000001378AC00FF"}}, 16384}};
    for (const auto& f : failures) EXPECT_EQ(cloud->loginNAS(f.input)["result"], f.result);
    storeCloudEntry({{"nas_user", ""}});
    EXPECT_EQ(cloud->loginNAS({{"wwn", kWwn}})["result"], 514);
    EXPECT_EQ(cloud->renewToken(kWwn), 514);
}

// A logout unmounts the appliance's shares through a client that has the
// group folder before the records are cleared.
TEST_F(CloudSessionTest, LogoutUnmountsTheSharesBeforeClearingTheirRecords) {
    offer("nas_user_perm_list", json::array({{{"id", 1}, {"foldername", "Media"}, {"fullpath", "/share/Vol1/Media"}}}));
    storeMountEntry({volumes_test::record(1, "NASFolder", "Media")}, {{"nas_token", "t"}});
    ASSERT_EQ(client->mountNASVolume({{"wwn", kWwn}, {"id", 1}, {"type", "NASFolder"}})["result"], 0);
    ASSERT_EQ(applianceRows(), 1u);

    const json reply = cloud->logout({{"wwn", kWwn}});

    EXPECT_EQ(reply["result"], 0) << reply.dump();
    ASSERT_EQ(reply["data"].size(), 1u);
    EXPECT_EQ(reply["data"][0]["mount_status"], 0);
    EXPECT_EQ(applianceRows(), 0u);
    const json stored = storedEntry();
    EXPECT_EQ(stored["mount_volume"], json::array());
    for (const char* key : {"nas_token", "nas_password", "nas_user", "nas_uid", "nas_domain"})
        EXPECT_EQ(stored[key], "") << key;
    EXPECT_EQ(cloud->logout({{"wwn", kWwn}})["result"], 1026);  // no stored user any more
}

// Called off the main thread, the reply comes through the main queue; called
// on it, the request runs on the calling thread and never waits for a
// delivery that could not come.
TEST_F(CloudSessionTest, RequestsRunFromWorkerThreadsAndOnTheMainThread) {
    storeLoggedInEntry();
    json fromWorker;
    std::atomic<bool> done{false};
    {
        testing_support::JoinedThread worker([&] {
            fromWorker = cloud->hbcldConfig({{"wwn", kWwn}});
            done = true;
            fernlink::mainQueue().post([] {});
        });
        platform::mainQueue().runUntil([&] { return done.load(); });
    }
    EXPECT_EQ(fromWorker["result"], 200);

    ASSERT_TRUE(platform::isMainThread());
    fernlink::UrlSession::setTimedWait([](std::condition_variable&, std::unique_lock<std::mutex>&,
                                          std::chrono::nanoseconds, const std::function<bool()>&) { return false; });
    EXPECT_EQ(cloud->hbcldConfig({{"wwn", kWwn}})["result"], 200);
}

TEST_F(CloudSessionTest, TheSharedClientIsMadeOnceAcrossThreads) {
    std::vector<Fernlink_Curl*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &Fernlink_Curl::sharedClient(); });
    for (auto& t : threads) t.join();
    for (Fernlink_Curl* p : seen) EXPECT_EQ(p, seen.front());
}

TEST_F(CloudSessionTest, ErrorTextsAreTheCloudTable) {
    EXPECT_EQ(Fernlink_Cloud::errorDesc(16384), "device not found");
    EXPECT_EQ(Fernlink_Cloud::errorDesc(8241), "unknown");
    EXPECT_EQ(Fernlink_Cloud::errorDesc(4259896), "unknown");
    EXPECT_EQ(Fernlink_Cloud::updateReturnDict({{"httpCode", "204"}}),
              (json{{"result", 1}, {"resultStr", "unknown error"}}));
}

}  // namespace
}  // namespace cloud_test
