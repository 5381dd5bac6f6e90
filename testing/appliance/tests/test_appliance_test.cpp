// The test appliance itself, driven through libcurl.
#include "testing/appliance/test_appliance.h"

#include "appliance/access/https_exchange.h"
#include "appliance/access/trust_setting.h"
#include "testing/appliance/test_pki.h"
#include "testing/private_network.h"

#include <gtest/gtest.h>

#include <thread>

namespace testing_support {
namespace {

using fernlink::HttpsRequest;
using fernlink::HttpsResponse;
using fernlink::performHttps;
using nlohmann::json;

class TestApplianceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
        fernlink::setCaFile(testCaFile());
        appliance.addAccount("admin", "s3cret");
        ASSERT_EQ(appliance.start(), "");
    }

    HttpsResponse post(const std::string& target, const std::string& body, const std::string& token = "") {
        HttpsRequest request;
        request.method = "POST";
        request.url = appliance.baseUrl() + target;
        request.headers = {"Content-Type: application/json"};
        if (!token.empty()) request.headers.push_back("Nasinfo: " + token);
        request.body = body;
        return performHttps(request);
    }

    std::string login() {
        HttpsResponse r = post("/service/dsuser/login", R"({"id":"admin","passwd":"s3cret"})");
        EXPECT_EQ(r.status, 200);
        auto tokens = appliance.issuedTokens();
        return tokens.empty() ? "" : tokens.back();
    }

    TestAppliance appliance{"127.0.0.2"};
};

TEST_F(TestApplianceTest, LoginAnswersWithTokenHeaderAndUserRecord) {
    struct Case {
        std::string body;
        long status;
        std::string replyBody;
    };
    const Case cases[] = {
        {R"({"id":"admin","passwd":"s3cret"})", 200, R"({"data":[{"type":"Local","username":"admin"}],"result":0})"},
        {R"({"id":"admin","passwd":"wrong"})", 400, "invalid username or password (0x202)"},
        {R"({"id":"bob","passwd":"x"})", 400, "Account [bob] doesn't exist (0x202)"},
        {R"({"id":"admin"})", 400, "invalid parameter (0x402)"},
    };
    for (const Case& c : cases) {
        HttpsResponse r = post("/service/dsuser/login", c.body);
        EXPECT_EQ(r.status, c.status) << c.body;
        EXPECT_EQ(r.body, c.replyBody) << c.body;
    }
    EXPECT_EQ(appliance.issuedTokens().size(), 1u);
    EXPECT_EQ(appliance.requestCount("/service/dsuser/login"), 4u);
}

TEST_F(TestApplianceTest, ServicesNeedAnExactNasinfoHeaderWithALiveToken) {
    appliance.setServiceReply("perm_list", CannedReply::json({{"data", json::array({"a"})}}));
    const std::string token = login();

    EXPECT_EQ(post("/service/nasuserapi?name=perm_list", "{}", token).status, 200);
    EXPECT_EQ(post("/service/nasuserapi?name=perm_list", "{}").status, 401);
    EXPECT_EQ(post("/service/nasuserapi?name=perm_list", "{}", "forged").status, 401);
    {
        HttpsRequest lower;  // the header name must be exactly "Nasinfo"
        lower.method = "POST";
        lower.url = appliance.baseUrl() + "/service/nasuserapi?name=perm_list";
        lower.headers = {"nasinfo: " + token};
        lower.body = "{}";
        EXPECT_EQ(performHttps(lower).status, 401);
    }
    EXPECT_EQ(post("/service/nasuserapi?name=no_such", "{}", token).status, 404);

    appliance.expireTokens();
    EXPECT_EQ(post("/service/nasuserapi?name=perm_list", "{}", token).status, 401);

    appliance.setTokenLifetime(2);
    const std::string shortLived = login();
    EXPECT_EQ(post("/service/nasuserapi?name=perm_list", "{}", shortLived).status, 200);
    EXPECT_EQ(post("/service/nasuserapi?name=perm_list", "{}", shortLived).status, 200);
    EXPECT_EQ(post("/service/nasuserapi?name=perm_list", "{}", shortLived).status, 401);
    EXPECT_EQ(appliance.requestCount("/service/nasuserapi", "perm_list"), 8u);
}

TEST_F(TestApplianceTest, UnauthorizedTextsAreSwitchable) {
    for (std::string text : {"Not authorized", "unauthorized", "Unauthorized", ""}) {
        appliance.setUnauthorizedText(text);
        HttpsResponse r = post("/service/nasuserapi?name=x", "{}");
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.body, text);
    }
}

TEST_F(TestApplianceTest, RecordsMethodTargetHeadersAndBodyAsSent) {
    const std::string token = login();
    appliance.onService("echo", [](const RecordedRequest& r) { return CannedReply::json(r.json()); });
    const std::string body = "{\"k\":\"v \\\" \\\\ \\n \xC3\xA9\"}";
    HttpsResponse r = post("/service/nasuserapi?name=echo&x=1", body, token);
    EXPECT_EQ(r.status, 200);
    const RecordedRequest last = appliance.requests().back();
    EXPECT_EQ(last.method, "POST");
    EXPECT_EQ(last.target, "/service/nasuserapi?name=echo&x=1");
    EXPECT_EQ(last.service(), "echo");
    EXPECT_EQ(last.header("Nasinfo"), token);
    EXPECT_EQ(last.header("Content-Type"), "application/json");
    EXPECT_EQ(last.body, body);
}

TEST_F(TestApplianceTest, RawRepliesGoOutByteForByte) {
    const std::string token = login();
    appliance.onPath("/raw", [](const RecordedRequest&) {
        return CannedReply::rawBytes("HTTP/1.0 299 Odd\r\nNasinfo: raw\r\n\r\nbody until close");
    }, /*needsToken=*/false);
    HttpsRequest get;
    get.url = appliance.baseUrl() + "/raw";
    HttpsResponse r = performHttps(get);
    EXPECT_EQ(r.status, 299);
    EXPECT_EQ(r.body, "body until close");
    EXPECT_EQ(r.error, 0) << r.errorText;
}

TEST_F(TestApplianceTest, FaultsCloseStallAndUntrustedCertificate) {
    appliance.setFault(ApplianceFault::Close);
    HttpsResponse closed = post("/service/dsuser/login", "{}");
    EXPECT_EQ(closed.status, 0);
    EXPECT_NE(closed.error, 0);

    appliance.setFault(ApplianceFault::UntrustedCertificate);
    HttpsResponse untrusted = post("/service/dsuser/login", "{}");
    EXPECT_EQ(untrusted.status, 0);
    EXPECT_NE(untrusted.error, 0);
    EXPECT_EQ(appliance.requestCount("/service/dsuser/login"), 1u);  // the refused one never arrived

    appliance.setFault(ApplianceFault::Stall);
    HttpsResponse stalled;
    std::thread client([&] { stalled = post("/service/dsuser/login", "{}"); });
    appliance.waitForStalled(1);
    appliance.releaseStalls();
    client.join();
    EXPECT_EQ(stalled.status, 0);
    EXPECT_EQ(appliance.requestCount("/service/dsuser/login"), 2u);

    appliance.stop();  // no listener
    appliance.setFault(ApplianceFault::None);
    HttpsResponse refused = post("/service/dsuser/login", "{}");
    EXPECT_EQ(refused.status, 0);
    EXPECT_NE(refused.error, 0);
}

TEST_F(TestApplianceTest, UploadsAndDownloads) {
    const std::string token = login();
    appliance.addDownload("/share/a.bin", std::string("\x00\x01zz", 4));
    HttpsResponse got = post("/service/fileop/download_file", R"({"src_path":"/share/a.bin"})", token);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, std::string("\x00\x01zz", 4));
    EXPECT_EQ(post("/service/fileop/download_file", R"({"src_path":"/nope"})", token).status, 404);

    HttpsRequest upload;
    upload.method = "POST";
    upload.url = appliance.baseUrl() + "/service/nasupload";
    upload.headers = {"Nasinfo: " + token,
                      "Content-Type: multipart/form-data; boundary=XyZ"};
    upload.body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"filename\"; filename=\"fw.bin\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\nFIRM\r\nWARE\r\n--XyZ--\r\n";
    EXPECT_EQ(performHttps(upload).status, 200);
    auto parts = appliance.uploads();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "filename");
    EXPECT_EQ(parts[0].filename, "fw.bin");
    EXPECT_EQ(parts[0].content, "FIRM\r\nWARE");
}

// The cloud services of its table answer only a body that carries the
// identity of the session whose token came, as the row asks.
TEST_F(TestApplianceTest, CloudServicesCheckTheSessionsIdentity) {
    appliance.addAccount("other", "pw", "AD");
    const std::string token = login();
    const std::string uid = appliance.uidOf("admin");
    ASSERT_EQ(uid, "1001");
    EXPECT_EQ(appliance.uidOf("other"), "1002");
    const std::string task = "/service/nasuserapi?name=hbcld_backup_task_start";
    const struct {
        std::string target;
        json body;
        long status;
    } cases[] = {
        {task, {{"task_id", "1"}, {"uid", uid}, {"domain", "Local"}}, 200},
        {task, {{"task_id", "1"}, {"uid", "1002"}, {"domain", "AD"}}, 400},  // another user's identity
        {task, {{"task_id", "1"}, {"uid", uid}}, 400},
        {"/service/nasuserapi?name=valid_hbcld_alias", {{"alias", "a"}}, 200},
        {"/service/nasuserapi?name=valid_hbcld_alias", {{"alias", "a"}, {"uid", uid}}, 400},
        {"/service/nasuserapi?name=hbcld_dashboard_list", json::object(), 200},
        {"/service/nasuserapi?name=hbcld_dashboard_list", {{"uid", uid}, {"domain", "Local"}}, 400},
    };
    for (const auto& c : cases) {
        HttpsResponse r = post(c.target, c.body.dump(), token);
        EXPECT_EQ(r.status, c.status) << c.target << " " << c.body.dump() << " " << r.body;
        if (c.status == 400) {
            EXPECT_NE(r.body.find("(0x204)"), std::string::npos) << r.body;
        }
    }
    EXPECT_EQ(post(task, "{}").status, 401);  // no session at all
    EXPECT_EQ(json::parse(post(task, json{{"task_id", "1"}, {"uid", uid}, {"domain", "Local"}}.dump(), token).body),
              (json{{"data", json::array()}, {"addition", {{"rtn", "ok"}, {"service", "hbcld_backup_task_start"}}}}));
    appliance.setCloudReply("hbcld_backup_task_start", {{"data", {{"state", "running"}}}});
    EXPECT_EQ(json::parse(post(task, json{{"uid", uid}, {"domain", "Local"}}.dump(), token).body)["data"]["state"],
              "running");

    EXPECT_EQ(post("/service/nasuserapi?name=nas_user_view", "{}", token).status, 404);
    appliance.answerUserRecords();
    HttpsResponse record = post("/service/nasuserapi?name=nas_user_view", "{}", token);
    EXPECT_EQ(json::parse(record.body)["addition"], (json{{"uid", 1001}, {"dm_type", "Local"}, {"username", "admin"}}));
}

}  // namespace
}  // namespace testing_support
