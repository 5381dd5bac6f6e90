#include "fernlink/url_session.h"

#include "fernlink/fernlink_main_queue.h"
#include "platform/main_queue.h"
#include "appliance/access/trust_setting.h"
#include "testing/appliance/test_appliance.h"
#include "testing/appliance/test_pki.h"
#include "testing/private_network.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace fernlink {
namespace {

using nlohmann::json;
using testing_support::ApplianceFault;
using testing_support::CannedReply;
using testing_support::RecordedRequest;
using testing_support::TestAppliance;

class UrlSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
        setCaFile(testing_support::testCaFile());
        appliance.addAccount("admin", "pw");
        ASSERT_EQ(appliance.start(), "");
        token = loginToken();
    }
    void TearDown() override { UrlSession::setTimedWait({}); }

    std::string loginToken() {
        json r = UrlSession::sendHTTPRequestHandler("POST", appliance.baseUrl() + "/service/dsuser/login", "",
                                                    R"({"id":"admin","passwd":"pw"})");
        EXPECT_EQ(r["result"], 200);
        auto tokens = appliance.issuedTokens();
        return tokens.empty() ? "" : tokens.back();
    }

    std::string serviceUrl(const std::string& name) const {
        return appliance.baseUrl() + "/service/nasuserapi?name=" + name;
    }

    // Runs CALL on a worker thread while this (the main) thread pumps the main queue.
    json offMain(const std::function<json()>& call) {
        json reply;
        bool done = false;
        std::thread worker([&] {
            json r = call();
            mainQueue().post([&, r] {
                reply = r;
                done = true;
            });
        });
        mainQueue().runUntil([&] { return done; });
        worker.join();
        return reply;
    }

    TestAppliance appliance{"127.0.0.2"};
    std::string token;
};

TEST_F(UrlSessionTest, ReplyTableOnAndOffTheMainThread) {
    appliance.setServiceReply("json", CannedReply::json({{"data", {1, 2}}}));
    appliance.setServiceReply("text", CannedReply::text(200, "plain words"));
    appliance.setServiceReply("number", CannedReply::text(200, "42"));
    appliance.setServiceReply("missing", CannedReply::text(404, "no such thing"));
    appliance.setServiceReply("empty401", CannedReply::text(401, ""));
    appliance.setServiceReply("fail", CannedReply::json({{"error", "x"}}, 500));
    struct Case {
        std::string url;
        json expected;
    };
    const Case cases[] = {
        {serviceUrl("json"), {{"result", 200}, {"resultStr", "no error"}, {"data", {{"data", {1, 2}}}}}},
        {serviceUrl("text"), {{"result", 200}, {"resultStr", "no error"}, {"data", "plain words"}}},
        {serviceUrl("number"), {{"result", 200}, {"resultStr", "no error"}, {"data", "42"}}},
        {serviceUrl("missing"), {{"result", 404}, {"resultStr", "no such thing"}, {"data", json::object()}}},
        {serviceUrl("empty401"), {{"result", 400}, {"resultStr", "unauthorized"}, {"data", json::object()}}},
        {serviceUrl("fail"), {{"result", 500}, {"resultStr", R"({"error":"x"})"}, {"data", json::object()}}},
        // Nothing listens on 127.0.0.3: no status, no body.
        {"https://127.0.0.3/service/nasuserapi?name=json",
         {{"result", 400}, {"resultStr", "Network is unreachable"}, {"data", json::object()}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UrlSession::sendHTTPRequestHandler("POST", c.url, token, "{}"), c.expected) << c.url << " on main";
        EXPECT_EQ(offMain([&] { return UrlSession::sendHTTPRequestHandler("POST", c.url, token, "{}"); }),
                  c.expected)
            << c.url << " off main";
    }
}

TEST_F(UrlSessionTest, HeadersAndBodyAsTheMethodAsks) {
    appliance.setServiceReply("s", CannedReply::json(json::object()));
    const std::string body = R"({"passwd":"q\"\\\n)" "\xC3\xA9" R"("})";
    struct Case {
        std::string method;
        std::string token;
        bool bodySent;
    };
    const Case cases[] = {{"POST", token, true}, {"POST", "", false}, {"GET", token, false}, {"PUT", token, false}};
    for (const Case& c : cases) {
        appliance.clearRequests();
        UrlSession::sendHTTPRequestHandler(c.method, serviceUrl("s"), c.token, body);
        ASSERT_EQ(appliance.requests().size(), 1u);
        const RecordedRequest r = appliance.requests()[0];
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.hasHeader("Nasinfo"), !c.token.empty()) << c.method;
        if (!c.token.empty()) { EXPECT_EQ(r.header("Nasinfo"), c.token); }
        if (c.method == "POST") {
            EXPECT_EQ(r.body, body);
            EXPECT_EQ(r.header("Content-Length"), std::to_string(body.size()));
        } else {
            EXPECT_EQ(r.body, "") << c.method;
            EXPECT_FALSE(r.hasHeader("Content-Length")) << c.method;  // a GET announces no body
        }
    }
}

TEST_F(UrlSessionTest, CallbacksArriveOnTheMainQueueThread) {
    appliance.setServiceReply("s", CannedReply::json({{"ok", true}}));
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> callbackThreads;
    int replies = 0;
    auto success = [&](json reply) {
        callbackThreads.push_back(std::this_thread::get_id());
        EXPECT_EQ(reply["data"], (json{{"ok", true}}));
        ++replies;
    };
    UrlSession::sendHTTPRequest("POST", serviceUrl("s"), token, "{}", success, [](const TransportError&) {
        ADD_FAILURE() << "no failure expected";
    });
    std::thread worker([&] { UrlSession::sendHTTPRequest("POST", serviceUrl("s"), token, "{}", success, {}); });
    worker.join();
    mainQueue().runUntil([&] { return replies == 2; });
    for (auto id : callbackThreads) EXPECT_EQ(id, mainThread);
}

TEST_F(UrlSessionTest, ManyRequestsAtOnceEachGetTheirOwnReply) {
    appliance.onService("echo", [](const RecordedRequest& r) { return CannedReply::json(r.json()); });
    constexpr int kRequests = 24;
    std::vector<json> replies(kRequests);
    int arrived = 0;
    for (int i = 0; i < kRequests; ++i)
        UrlSession::sendHTTPRequest("POST", serviceUrl("echo"), token, json{{"n", i}}.dump(),
                                    [&, i](json reply) {
                                        replies[i] = std::move(reply);
                                        ++arrived;
                                    },
                                    {});
    mainQueue().runUntil([&] { return arrived == kRequests; });
    for (int i = 0; i < kRequests; ++i) EXPECT_EQ(replies[i]["data"], (json{{"n", i}})) << i;
    EXPECT_EQ(appliance.requestCount("/service/nasuserapi", "echo"), static_cast<std::size_t>(kRequests));
}

TEST_F(UrlSessionTest, CutShortOkReplyEndsTheWaitAsAFailure) {
    appliance.onService("cut", [](const RecordedRequest&) {
        return CannedReply::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"partial\":");
    });
    bool failed = false;
    UrlSession::sendHTTPRequest("POST", serviceUrl("cut"), token, "{}",
                                [](json) { ADD_FAILURE() << "an incomplete body is no reply"; },
                                [&](const TransportError& e) {
                                    EXPECT_NE(e.code, 0);
                                    failed = true;
                                });
    mainQueue().runUntil([&] { return failed; });
    // The synchronous form returns at once instead of waiting out its limit.
    std::chrono::nanoseconds asked{0};
    UrlSession::setTimedWait([&](std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                                 std::chrono::nanoseconds limit, const std::function<bool()>& done) {
        asked = limit;
        cv.wait(lock, done);
        return true;
    });
    EXPECT_EQ(offMain([&] { return UrlSession::sendHTTPRequestHandler("POST", serviceUrl("cut"), token, "{}"); }),
              json::object());
    EXPECT_EQ(asked, std::chrono::seconds(120));
}

TEST_F(UrlSessionTest, NoReplyWithinTheWaitGivesAnEmptyDictionary) {
    appliance.setFault(ApplianceFault::Stall);
    std::chrono::nanoseconds asked{0};
    UrlSession::setTimedWait([&](std::condition_variable&, std::unique_lock<std::mutex>& lock,
                                 std::chrono::nanoseconds limit, const std::function<bool()>& done) {
        asked = limit;
        lock.unlock();
        appliance.waitForStalled(1);  // the request is out and held: let the limit pass
        lock.lock();
        return done();
    });
    json reply;
    std::thread worker([&] { reply = UrlSession::sendHTTPRequestHandler("POST", serviceUrl("s"), token, "{}"); });
    worker.join();
    EXPECT_EQ(reply, json::object());
    EXPECT_EQ(asked, std::chrono::seconds(120));
    appliance.releaseStalls();
}

TEST_F(UrlSessionTest, CertificatesAreVerified) {
    appliance.setServiceReply("s", CannedReply::json(json::object()));
    const json refused = {{"result", 400}, {"resultStr", "Network is unreachable"}, {"data", json::object()}};

    appliance.setFault(ApplianceFault::UntrustedCertificate);
    EXPECT_EQ(UrlSession::sendHTTPRequestHandler("POST", serviceUrl("s"), token, "{}"), refused);
    appliance.setFault(ApplianceFault::None);

    unsetenv("CORVANE_CA_FILE");
    setCaFile("");  // the host's store alone does not know the test CA
    EXPECT_EQ(UrlSession::sendHTTPRequestHandler("POST", serviceUrl("s"), token, "{}"), refused);
    setCaFile(testing_support::testCaFile());
    EXPECT_EQ(UrlSession::sendHTTPRequestHandler("POST", serviceUrl("s"), token, "{}")["result"], 200);
    EXPECT_EQ(appliance.requestCount("/service/nasuserapi", "s"), 1u);
}

TEST_F(UrlSessionTest, RedirectsAreFollowedOnlyOnTheSameOrigin) {
    appliance.setServiceReply("target", CannedReply::json({{"here", true}}));
    auto redirect = [](std::string location) {
        CannedReply r = CannedReply::text(307, "moved");
        r.headers.emplace_back("Location", std::move(location));
        return r;
    };
    appliance.setServiceReply("same", redirect("/service/nasuserapi?name=target"));
    appliance.setServiceReply("other", redirect("https://127.0.0.3/service/nasuserapi?name=target"));
    EXPECT_EQ(UrlSession::sendHTTPRequestHandler("POST", serviceUrl("same"), token, "{}")["data"],
              (json{{"here", true}}));
    EXPECT_EQ(appliance.requests().back().body, "{}");  // a 307 repeats the POST with its body
    EXPECT_EQ(UrlSession::sendHTTPRequestHandler("POST", serviceUrl("other"), token, "{}"),
              (json{{"result", 307}, {"resultStr", "moved"}, {"data", json::object()}}));
}

TEST_F(UrlSessionTest, UploadPair) {
    appliance.setServiceReply("up", CannedReply::json({{"stored", 1}}));
    appliance.setServiceReply("bad", CannedReply::text(409, "exists"));
    appliance.setServiceReply("empty", CannedReply::text(200, ""));
    EXPECT_EQ(UrlSession::sendFileUploadHTTPRequestHandler("POST", serviceUrl("up"), token, "bytes"),
              (json{{"result", 200}, {"resultStr", "no error"}, {"data", {{"stored", 1}}}}));
    EXPECT_EQ(offMain([&] { return UrlSession::sendFileUploadHTTPRequestHandler("POST", serviceUrl("bad"), token, "b"); }),
              (json{{"result", 409}, {"resultStr", "exists"}, {"data", json::object()}}));
    EXPECT_EQ(offMain([&] { return UrlSession::sendFileUploadHTTPRequestHandler("POST", serviceUrl("empty"), token, "b"); }),
              json::object());
    bool failed = false;
    UrlSession::sendFileUploadHTTPRequest("POST", "https://127.0.0.3/none", token, "b", [](json) { ADD_FAILURE(); },
                                          [&](const TransportError& e) {
                                              EXPECT_NE(e.code, 0);
                                              failed = true;
                                          });
    mainQueue().runUntil([&] { return failed; });
}

}  // namespace
}  // namespace fernlink
