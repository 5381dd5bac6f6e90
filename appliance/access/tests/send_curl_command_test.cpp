#include "fernlink/send_curl_command.h"

#include "appliance/access/trust_setting.h"
#include "fernlink/ilog.h"
#include "platform/fixed_paths.h"
#include "testing/appliance/test_appliance.h"
#include "testing/appliance/test_pki.h"
#include "testing/private_network.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::ApplianceFault;
using testing_support::CannedReply;
using testing_support::RecordedRequest;
using testing_support::TestAppliance;

const std::vector<std::string> kJsonHeader = {"Content-Type: application/json"};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SendCurlCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
        scratch = std::make_unique<testing_support::TempDir>("curl-test");
        dir = scratch->path();
        fernlink::setCaFile(testing_support::testCaFile());
        appliance.addAccount("admin", "pw");
        ASSERT_EQ(appliance.start(), "");
    }
    void TearDown() override { platform::setFixedPath("curl", ""); }  // a wrapper or a missing tool
    std::string login() {
        json r = SendCurlCommand::sendCurlCommand(appliance.baseUrl() + "/service/dsuser/login", "POST", kJsonHeader,
                                                  R"({"id":"admin","passwd":"pw"})");
        return r.value("retToken", "");
    }

    std::string serviceUrl(const std::string& name) const {
        return appliance.baseUrl() + "/service/nasuserapi?name=" + name;
    }

    // Puts a wrapper at the curl path that records its argument list and runs the real curl.
    fs::path wrapCurl() {
        const fs::path wrapper = dir / "curl";
        std::ofstream(wrapper) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << (dir / "args").string()
                               << "\nexec /usr/bin/curl \"$@\"\n";
        fs::permissions(wrapper, fs::perms::owner_all);
        platform::setFixedPath("curl", wrapper.string());
        return dir / "args";
    }

    TestAppliance appliance{"127.0.0.2"};
    std::unique_ptr<testing_support::TempDir> scratch;
    fs::path dir;
};

TEST_F(SendCurlCommandTest, LoginAndServiceCallThroughTheRealTool) {
    json login = SendCurlCommand::sendCurlCommand(appliance.baseUrl() + "/service/dsuser/login", "POST", kJsonHeader,
                                                  R"({"id":"admin","passwd":"pw"})");
    ASSERT_EQ(appliance.issuedTokens().size(), 1u);
    EXPECT_EQ(login, (json{{"httpCode", "200"},
                           {"httpDesc", "OK. "},
                           {"retToken", appliance.issuedTokens()[0]},
                           {"retData", R"({"data":[{"type":"Local","username":"admin"}],"result":0})"}}));

    appliance.setServiceReply("perm_list", CannedReply::json({{"data", json::array()}}));
    const std::string token = login["retToken"];
    json ok = SendCurlCommand::sendCurlCommand(serviceUrl("perm_list"), "POST",
                                               {"Content-Type: application/json", "Nasinfo: " + token}, "{}");
    EXPECT_EQ(ok["httpCode"], "200");
    EXPECT_EQ(ok["retData"], R"({"data":[]})");
    const RecordedRequest sent = appliance.requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("Nasinfo"), token);
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.body, "{}");

    json denied = SendCurlCommand::sendCurlCommand(serviceUrl("perm_list"), "POST", kJsonHeader, "{}");
    EXPECT_EQ(denied, (json{{"httpCode", "401"}, {"httpDesc", "Unauthorized. Not authorized"}}));

    // A body longer than a config line (curl also asks with "Expect: 100-continue" first) arrives whole.
    const std::string large = json{{"blob", std::string(2 << 20, '"')}}.dump();
    json big = SendCurlCommand::sendCurlCommand(serviceUrl("perm_list"), "POST", {"Nasinfo: " + token}, large);
    EXPECT_EQ(big["httpCode"], "200");
    EXPECT_TRUE(appliance.requests().back().body == large) << appliance.requests().back().body.size();

    json get = SendCurlCommand::sendCurlCommand(serviceUrl("perm_list"), "GET", {"Nasinfo: " + token}, "");
    EXPECT_EQ(get["httpCode"], "200");
    EXPECT_EQ(appliance.requests().back().method, "GET");
    EXPECT_EQ(appliance.requests().back().body, "");
}

TEST_F(SendCurlCommandTest, SecretsArriveByteExactAndStayOffTheArgumentList) {
    const fs::path args = wrapCurl();
    appliance.onPath("/echo", [](const RecordedRequest&) { return CannedReply::json({{"ok", 1}}); }, false);
    const std::string password = "q\"uo'te \\ back\nslash \xC3\xA9\xE2\x82\xAC {[$(x)]}";
    const std::string rawBody = "passwd=" + password + "\r\nend";
    const std::string jsonBody = json{{"id", "admin"}, {"passwd", password}}.dump();
    const std::string token = "tok\"en\\x";
    for (const std::string& body : {rawBody, jsonBody}) {
        json reply = SendCurlCommand::sendCurlCommand(appliance.baseUrl() + "/echo", "POST",
                                                      {"Content-Type: application/json", "Nasinfo: " + token}, body);
        EXPECT_EQ(reply["httpCode"], "200");
        const RecordedRequest sent = appliance.requests().back();
        EXPECT_EQ(sent.body, body);
        EXPECT_EQ(sent.header("Nasinfo"), token);
        const std::string argList = readFile(args);
        EXPECT_EQ(argList.find("passwd"), std::string::npos) << argList;
        EXPECT_EQ(argList.find("back"), std::string::npos) << argList;
        EXPECT_EQ(argList.find("tok"), std::string::npos) << argList;
        EXPECT_EQ(argList.find("Nasinfo"), std::string::npos) << argList;
        // A run is bounded, reads no ~/.curlrc and never globs the URL.
        EXPECT_EQ(argList.rfind("-q\n", 0), 0u) << argList;
        EXPECT_NE(argList.find("--globoff\n"), std::string::npos);
        EXPECT_NE(argList.find("--max-time\n120\n"), std::string::npos);
        EXPECT_NE(argList.find("--connect-timeout\n30\n"), std::string::npos);
    }
    // A line break in a header value cannot smuggle in a header of its own.
    SendCurlCommand::sendCurlCommand(appliance.baseUrl() + "/echo", "POST", {"Nasinfo: a\r\nX-Evil: 1"}, "{}");
    EXPECT_FALSE(appliance.requests().back().hasHeader("X-Evil"));
    EXPECT_EQ(appliance.requests().back().header("Nasinfo"), "aX-Evil: 1");
}

TEST_F(SendCurlCommandTest, LogLinesWithholdPasswordsAndTokens) {
    const std::string logFile = (dir / "fernlink.log").string();
    setLogPath(logFile.c_str());
    const std::string secret = "Very$ecret1";
    appliance.addAccount("operator", secret);
    json reply = SendCurlCommand::sendCurlCommand(appliance.baseUrl() + "/service/dsuser/login", "POST", kJsonHeader,
                                                  json{{"id", "operator"}, {"passwd", secret}}.dump());
    const std::string token = reply.value("retToken", "");
    ASSERT_FALSE(token.empty());
    SendCurlCommand::sendCurlCommand(serviceUrl("x"), "POST", {"Nasinfo: " + token}, "{}");
    SendCurlCommand::sendCurlCommand(serviceUrl("x"), "POST", {"Nasinfo: " + token}, "passwd=" + secret);
    SendCurlCommand::sendCurlUpload(appliance.baseUrl() + "/service/nasupload", {"Nasinfo: " + token}, "");
    setLogPath("");
    const std::string log = readFile(logFile);
    for (const char* line : {"========== sendCurlCommand start ==========", "url = https://127.0.0.2/service/dsuser/login",
                             "method = POST", "header = ", "jsonData = ", "retDict = ",
                             "========== sendCurlCommand end ==========", "[sendCurlCommand][debug]",
                             "========== sendCurlUpload start ==========", "filePath = ",
                             "========== sendCurlUpload end ==========", "jsonData = <18 bytes>"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
    EXPECT_EQ(log.find(token), std::string::npos) << log;
    EXPECT_NE(log.find("Nasinfo: ******"), std::string::npos) << log;
}

TEST_F(SendCurlCommandTest, RawRepliesThroughTheRealTool) {
    struct Case {
        const char* name;
        std::string raw;
        json expected;
    };
    const Case cases[] = {
        {"interim 100 Continue, then 200",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nNasinfo: t1\r\nContent-Length: 2\r\n\r\n{}",
         {{"httpCode", "200"}, {"httpDesc", "Continue. OK. "}, {"retToken", "t1"}, {"retData", "{}"}}},
        {"HTTP/1.0 reply read to the close", "HTTP/1.0 401 Unauthorized\r\n\r\nunauthorized",
         {{"httpCode", "401"}, {"httpDesc", "Unauthorized. unauthorized"}}},
        {"JSON body ending in CRLF", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"a\":[1]}\r\n",
         {{"httpCode", "200"}, {"httpDesc", "OK. "}, {"retData", "{\"a\":[1]}"}}},
        {"appliance code", "HTTP/1.1 400 Bad Request\r\nContent-Length: 24\r\n\r\nalready there (0x410049)",
         {{"httpCode", "4259913"}, {"httpDesc", "Bad Request. already there "}}},
    };
    for (const Case& c : cases) {
        appliance.onPath("/raw", [raw = c.raw](const RecordedRequest&) { return CannedReply::rawBytes(raw); }, false);
        EXPECT_EQ(SendCurlCommand::sendCurlCommand(appliance.baseUrl() + "/raw", "POST", kJsonHeader, "{}"),
                  c.expected)
            << c.name;
    }
}

TEST_F(SendCurlCommandTest, NothingReturnedAndNetworkUnreachable) {
    const json nothing = {{"httpCode", 4259840}, {"httpDesc", "Nothing was returned from the server"}};
    // No listener.
    EXPECT_EQ(SendCurlCommand::sendCurlCommand("https://127.0.0.3/service/dsuser/login", "POST", kJsonHeader, "{}"),
              nothing);
    // The peer closes without a reply.
    appliance.setFault(ApplianceFault::Close);
    EXPECT_EQ(SendCurlCommand::sendCurlCommand(appliance.baseUrl() + "/service/dsuser/login", "POST", kJsonHeader,
                                               "{}"),
              nothing);
    // No route to the address: only 127.0.0.1 stays local in this namespace
    // until the route comes back for the cases after this one.
    const std::vector<std::string> localRoute = {"local", "127.0.0.0/8", "dev", "lo", "proto", "kernel",
                                                 "scope", "host", "src", "127.0.0.1", "table", "local"};
    std::vector<std::string> del = {"route", "del"};
    del.insert(del.end(), localRoute.begin(), localRoute.end());
    ASSERT_TRUE(testing_support::runIp(del));
    EXPECT_EQ(SendCurlCommand::sendCurlCommand("https://127.0.0.7/x", "POST", kJsonHeader, "{}"),
              (json{{"httpCode", 4259896}, {"httpDesc", "Network is unreachable"}}));
    std::vector<std::string> add = {"route", "add"};
    add.insert(add.end(), localRoute.begin(), localRoute.end());
    ASSERT_TRUE(testing_support::runIp(add));
    // A tool that cannot start returns nothing either.
    platform::setFixedPath("curl", (dir / "missing-curl").string());
    EXPECT_EQ(SendCurlCommand::sendCurlCommand(appliance.baseUrl() + "/x", "POST", kJsonHeader, "{}"), nothing);
}

TEST_F(SendCurlCommandTest, CertificatesAreVerified) {
    const json nothing = {{"httpCode", 4259840}, {"httpDesc", "Nothing was returned from the server"}};
    appliance.setFault(ApplianceFault::UntrustedCertificate);
    EXPECT_EQ(SendCurlCommand::sendCurlCommand(appliance.baseUrl() + "/service/dsuser/login", "POST", kJsonHeader,
                                               "{}"),
              nothing);
    EXPECT_EQ(SendCurlCommand::sendCurlUpload(appliance.baseUrl() + "/service/nasupload", {}, ""), nothing);
    appliance.setFault(ApplianceFault::None);
    ::unsetenv("CORVANE_CA_FILE");
    fernlink::setCaFile("");  // the host's trust store alone does not know the test CA
    EXPECT_EQ(SendCurlCommand::sendCurlCommand(appliance.baseUrl() + "/service/dsuser/login", "POST", kJsonHeader,
                                               "{}"),
              nothing);
    EXPECT_EQ(appliance.requests().size(), 0u);
}

TEST_F(SendCurlCommandTest, UploadSendsTheFileAndFollowsOnlySameOriginRedirects) {
    const std::string token = login();
    const fs::path file = dir / "fw; v2,final \"x\".bin";
    std::ofstream(file, std::ios::binary) << std::string("FIRM\0WARE\r\n", 11);
    const std::vector<std::string> header = {"Nasinfo: " + token};

    json reply = SendCurlCommand::sendCurlUpload(appliance.baseUrl() + "/service/nasupload", header, file.string());
    EXPECT_EQ(reply, (json{{"httpCode", "200"}, {"httpDesc", "OK. "}, {"retData", R"({"result":0})"}}));
    auto parts = appliance.uploads();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "filename");
    EXPECT_EQ(parts[0].content, std::string("FIRM\0WARE\r\n", 11));
    EXPECT_EQ(appliance.requests().back().header("Nasinfo"), token);

    auto redirectTo = [](std::string location) {
        return [location](const RecordedRequest&) {
            CannedReply r = CannedReply::text(307, "moved");
            r.headers.emplace_back("Location", location);
            return r;
        };
    };
    appliance.onPath("/old-upload", redirectTo("/service/nasupload"));
    appliance.onPath("/elsewhere", redirectTo("https://127.0.0.3/service/nasupload"));
    EXPECT_EQ(SendCurlCommand::sendCurlUpload(appliance.baseUrl() + "/old-upload", header, file.string())["httpCode"],
              "200");
    EXPECT_EQ(appliance.uploads().size(), 2u);
    EXPECT_EQ(SendCurlCommand::sendCurlUpload(appliance.baseUrl() + "/elsewhere", header, file.string())["httpCode"],
              "307");

    // Without a path no file part goes out; an upload run has the longer limits.
    const fs::path args = wrapCurl();
    EXPECT_EQ(SendCurlCommand::sendCurlUpload(appliance.baseUrl() + "/service/nasupload", header, "")["httpCode"],
              "200");
    EXPECT_EQ(appliance.uploads().size(), 2u);
    const std::string argList = readFile(args);
    EXPECT_NE(argList.find("--max-time\n1800\n"), std::string::npos) << argList;
    EXPECT_NE(argList.find("--connect-timeout\n180\n"), std::string::npos) << argList;
    EXPECT_EQ(argList.find(token), std::string::npos) << argList;
}

}  // namespace
