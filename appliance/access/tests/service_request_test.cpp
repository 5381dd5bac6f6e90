#include "appliance/access/tests/appliance_client_fixture.h"

#include "appliance/access/service_descriptor.h"
#include "fernlink/fernlink_main_queue.h"
#include "platform/main_queue.h"

#include <thread>

namespace appliance_client_test {
namespace {

using fernlink::RequestVariant;
using fernlink::ServiceDescriptor;
using testing_support::ApplianceFault;

const json kAnswer = {{"ok", 1}};
// A 401 body the renewal test of every variant but SessionExact accepts.
constexpr const char* kBothTexts = "Unauthorized. Not authorized";

class ServiceRequestTest : public ApplianceClientTest {
protected:
    void SetUp() override {
        ApplianceClientTest::SetUp();
        if (IsSkipped()) return;
        appliance.setServiceReply("svc", CannedReply::json(kAnswer));
    }

    ServiceDescriptor descriptor(RequestVariant variant) {
        return {"svcCall", "svc", variant, {"path", fernlink::present("note")},
                fernlink::bodyFromInput({{"path", "path"}, {"note", "note"}, {"dev", "missing"}}),
                [this](Fernlink_Curl&, const json&, const json&, json&) { ++afterSuccessCalls; }};
    }
    json call(RequestVariant variant, json input = {{"wwn", kWwn}, {"path", "/a"}, {"note", ""}}) {
        return fernlink::serviceRequest(*client, descriptor(variant), input);
    }

    int afterSuccessCalls = 0;
};

struct VariantName {
    RequestVariant variant;
    const char* name;
};
constexpr VariantName kVariants[] = {{RequestVariant::Curl, "curl"},
                                     {RequestVariant::SessionAsIs, "session-as-is"},
                                     {RequestVariant::SessionBuilt, "session-built"},
                                     {RequestVariant::SessionExact, "session-exact"}};

// A stored token the appliance never issued: the first request meets a 401
// whose body is the given text; the variant decides whether one login and
// one repeat follow.
TEST_F(ServiceRequestTest, StaleTokenIsRenewedOnceWhenTheVariantKnowsThe401Text) {
    struct Case {
        RequestVariant variant;
        const char* text;
        bool renewed;
    };
    const Case cases[] = {
        {RequestVariant::Curl, "Not authorized", true},  // curl joins "Unauthorized. " and the body
        {RequestVariant::Curl, kBothTexts, true},
        {RequestVariant::Curl, "unauthorized", false},
        {RequestVariant::Curl, "Unauthorized", false},
        {RequestVariant::SessionAsIs, "Not authorized", false},
        {RequestVariant::SessionAsIs, kBothTexts, true},
        {RequestVariant::SessionBuilt, "Not authorized", false},
        {RequestVariant::SessionBuilt, kBothTexts, true},
        {RequestVariant::SessionExact, "Not authorized", true},
        {RequestVariant::SessionExact, "unauthorized", true},
        {RequestVariant::SessionExact, "Unauthorized", false},
        {RequestVariant::SessionExact, kBothTexts, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kVariants[static_cast<int>(c.variant)].name) + " / " + c.text);
        storeEntry();
        appliance.clearRequests();
        appliance.setUnauthorizedText(c.text);
        afterSuccessCalls = 0;

        const json reply = call(c.variant);

        EXPECT_EQ(serviceRequests("svc"), c.renewed ? 2u : 1u);
        EXPECT_EQ(logins(), c.renewed ? 1u : 0u);
        EXPECT_EQ(afterSuccessCalls, c.renewed ? 1 : 0);
        if (!c.renewed) {
            EXPECT_EQ(reply["result"], 401);
            EXPECT_EQ(reply["data"], json::object());
            if (c.variant != RequestVariant::Curl) {
                EXPECT_EQ(reply["resultStr"], c.text);
            }
            EXPECT_EQ(storedEntry()["nas_token"], "stale-token");
            continue;
        }
        const json expected = c.variant == RequestVariant::Curl
                                  ? json{{"result", 0}, {"resultStr", "no error"}, {"data", kAnswer}}
                              : c.variant == RequestVariant::SessionBuilt
                                  ? json{{"result", 200}, {"resultStr", "no error"}, {"data", json::object()}}
                                  : json{{"result", 200}, {"resultStr", "no error"}, {"data", kAnswer}};
        EXPECT_EQ(reply, expected);
        EXPECT_EQ(storedEntry()["nas_token"], lastToken());
        const auto requests = appliance.requests();
        EXPECT_EQ(requests.back().header("Nasinfo"), lastToken());
        EXPECT_EQ(requests.back().json(), (json{{"path", "/a"}, {"note", ""}}));
    }
}

TEST_F(ServiceRequestTest, ASecondRefusalIsReturnedWithoutAThirdRequest) {
    for (const auto& [variant, name] : kVariants) {
        SCOPED_TRACE(name);
        const char* text = variant == RequestVariant::SessionExact ? "Not authorized" : kBothTexts;
        appliance.setServiceReply("svc", CannedReply::text(401, text));
        storeEntry({{"nas_token", ""}});  // checkNASRequestData logs in first: a fresh token, still refused
        appliance.clearRequests();

        const json reply = call(variant);

        EXPECT_EQ(serviceRequests("svc"), 2u);
        EXPECT_EQ(logins(), 2u);  // the check's and the renewal's
        EXPECT_EQ(reply["result"], 401);
        EXPECT_EQ(afterSuccessCalls, 0);
    }
}

TEST_F(ServiceRequestTest, AFailedRenewalEndsTheCall) {
    appliance.setUnauthorizedText(kBothTexts);
    for (const auto& [variant, name] : kVariants) {
        SCOPED_TRACE(name);
        appliance.setUnauthorizedText(variant == RequestVariant::SessionExact ? "Not authorized" : kBothTexts);
        storeEntry({{"nas_password", "wrong"}});
        appliance.clearRequests();

        const json reply = call(variant);

        EXPECT_EQ(serviceRequests("svc"), 1u);
        EXPECT_EQ(logins(), 1u);
        if (variant == RequestVariant::SessionAsIs) {
            EXPECT_EQ(reply["result"], 401);  // the refusal, as it came
        } else {
            EXPECT_EQ(reply["result"], 514);
            EXPECT_NE(reply["resultStr"].get<std::string>().find("invalid username or password"), std::string::npos);
            EXPECT_EQ(reply["data"], json::object());
        }
    }
}

TEST_F(ServiceRequestTest, MissingKeysAndUnknownAppliancesSendNothing) {
    storeEntry();
    Fernlink_Curl& shared = Fernlink_Curl::sharedClient();  // no registry path: no entry
    struct Case {
        const char* what;
        Fernlink_Curl* client;
        json input;
        int result;
    };
    const Case cases[] = {
        {"no wwn", client.get(), {{"path", "/a"}, {"note", ""}}, 1026},
        {"empty wwn", client.get(), {{"wwn", ""}, {"path", "/a"}, {"note", ""}}, 1026},
        {"empty required key", client.get(), {{"wwn", kWwn}, {"path", ""}, {"note", ""}}, 1026},
        {"absent present-only key", client.get(), {{"wwn", kWwn}, {"path", "/a"}}, 1026},
        {"unknown wwn", client.get(), {{"wwn", "nope"}, {"path", "/a"}, {"note", ""}}, 16384},
        {"shared client", &shared, {{"wwn", kWwn}, {"path", "/a"}, {"note", ""}}, 16384},
    };
    for (const Case& c : cases) {
        for (const auto& [variant, name] : kVariants) {
            SCOPED_TRACE(std::string(c.what) + " / " + name);
            EXPECT_EQ(fernlink::serviceRequest(*c.client, descriptor(variant), c.input),
                      (json{{"result", c.result}, {"resultStr", ""}, {"data", json::object()}}));
        }
    }
    EXPECT_TRUE(appliance.requests().empty());
    ServiceDescriptor labelled = descriptor(RequestVariant::Curl);
    labelled.startLabel = "svcBegin";
    fernlink::serviceRequest(*client, labelled, json::object());
    const std::string log = readBytes(logPath());
    for (const char* line : {"========== svcCall start, inputDict = ", "========== svcCall end, retDict = ",
                             "========== svcBegin start, inputDict = "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("svcBegin end"), std::string::npos);
}

TEST_F(ServiceRequestTest, RepliesTheVariantsBuildThemselves) {
    storeEntry();
    client->loginNAS({{"wwn", kWwn}});
    // A 2xx body that looks like JSON but is not: curl gives 1030 with no
    // text, the session roads hand the text on. A 2xx body of plain words is
    // no body to curl: 1 "unknown error".
    appliance.setServiceReply("svc", CannedReply::text(200, "{broken"));
    EXPECT_EQ(call(RequestVariant::Curl), (json{{"result", 1030}, {"resultStr", ""}, {"data", json::object()}}));
    EXPECT_EQ(call(RequestVariant::SessionExact),
              (json{{"result", 200}, {"resultStr", "no error"}, {"data", "{broken"}}));
    appliance.setServiceReply("svc", CannedReply::text(200, "plain words"));
    EXPECT_EQ(call(RequestVariant::Curl),
              (json{{"result", 1}, {"resultStr", "unknown error"}, {"data", json::object()}}));

    // An error with the appliance's code in parentheses.
    appliance.setServiceReply("svc", CannedReply::text(400, "bad folder (0x2012)"));
    const json curl = call(RequestVariant::Curl);
    EXPECT_EQ(curl["result"], 8210);
    EXPECT_EQ(curl["data"], json::object());
    EXPECT_EQ(call(RequestVariant::SessionBuilt),
              (json{{"result", 400}, {"resultStr", "bad folder (0x2012)"}, {"data", json::object()}}));
}

TEST_F(ServiceRequestTest, SessionBuiltReportsAReplyThatNeverCameAsNothingReturned) {
    storeEntry();
    appliance.setFault(ApplianceFault::Stall);
    fernlink::UrlSession::setTimedWait([&](std::condition_variable&, std::unique_lock<std::mutex>& lock,
                                           std::chrono::nanoseconds, const std::function<bool()>& done) {
        lock.unlock();
        appliance.waitForStalled(1);  // the request is out and held: let the limit pass
        lock.lock();
        return done();
    });
    json built;
    json asIs;
    std::thread worker([&] {
        built = call(RequestVariant::SessionBuilt);
        appliance.releaseStalls();
        asIs = call(RequestVariant::SessionAsIs);
    });
    worker.join();
    appliance.releaseStalls();
    EXPECT_EQ(built, (json{{"result", 4259840}, {"resultStr", "Nothing was returned from the server"},
                           {"data", json::object()}}));
    EXPECT_EQ(asIs, json::object());
}

// The client object carries both forms of the session transport and the upload pair.
TEST_F(ServiceRequestTest, TheClientCarriesTheSessionTransport) {
    storeEntry();
    ASSERT_EQ(client->loginNAS({{"wwn", kWwn}})["result"], 0);
    const std::string url = appliance.baseUrl() + kServicePath + "?name=svc";
    appliance.setServiceReply("empty", CannedReply::text(200, ""));
    const std::string emptyUrl = appliance.baseUrl() + kServicePath + "?name=empty";
    const json ok = {{"result", 200}, {"resultStr", "no error"}, {"data", kAnswer}};

    std::vector<json> replies;
    int failures = 0;
    auto success = [&](json reply) { replies.push_back(std::move(reply)); };
    auto failure = [&](const fernlink::TransportError&) { ++failures; };
    client->sendHTTPRequest("POST", url, lastToken(), "{}", success, failure);
    client->sendFileUploadHTTPRequest("POST", url, lastToken(), "bytes", success, failure);
    client->sendFileUploadHTTPRequest("POST", emptyUrl, lastToken(), "bytes", success, failure);
    fernlink::mainQueue().runUntil([&] { return replies.size() + failures == 3; });
    EXPECT_EQ(replies, (std::vector<json>{ok, ok}));
    EXPECT_EQ(failures, 1);

    EXPECT_EQ(client->sendFileUploadHTTPRequestHandler("POST", url, lastToken(), "bytes"), ok);
    EXPECT_EQ(client->sendFileUploadHTTPRequestHandler("POST", emptyUrl, lastToken(), "bytes"), json::object());
    EXPECT_EQ(serviceRequests("svc"), 3u);
}

}  // namespace
}  // namespace appliance_client_test
