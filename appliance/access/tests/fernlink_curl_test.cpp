#include "fernlink/fernlink_curl.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;

TEST(FernlinkCurlHelpers, ErrorDesc) {
    EXPECT_EQ(Fernlink_Curl::errorDesc(42), "unknown");
    EXPECT_EQ(Fernlink_Curl::errorDesc(0x410038), "Network is unreachable");
    EXPECT_EQ(Fernlink_Curl::errorDesc(16384), "device not found");
    EXPECT_EQ(Fernlink_Curl::errorDesc(-1), "unknown");
}

TEST(FernlinkCurlHelpers, CheckHttpCode) {
    const std::pair<json, bool> cases[] = {
        {{{"httpCode", "200"}}, true},  {{{"httpCode", "299"}}, true},   {{{"httpCode", 204}}, true},
        {{{"httpCode", "199"}}, false}, {{{"httpCode", "300"}}, false},  {json::object(), false},
        {{{"httpCode", 4259840}}, false}, {{{"httpCode", "abc"}}, false}, {json::array(), false},
    };
    for (const auto& [reply, expected] : cases) EXPECT_EQ(Fernlink_Curl::checkHttpCode(reply), expected) << reply;
}

TEST(FernlinkCurlHelpers, UpdateReturnDict) {
    const std::pair<json, json> cases[] = {
        {{{"httpCode", "204"}}, {{"result", 1}, {"resultStr", "unknown error"}}},
        {{{"httpCode", "500"}, {"httpDesc", "Internal Server Error. "}, {"retData", R"({"a":[1]})"}},
         {{"result", 500}, {"resultStr", "Internal Server Error. "}, {"data", {{"a", {1}}}}}},
        {{{"httpCode", "200"}, {"httpDesc", "OK. "}, {"retData", "[1,2]"}},
         {{"result", 0}, {"resultStr", "no error"}, {"data", {1, 2}}}},
        {{{"httpCode", "200"}, {"retData", "{broken"}}, {{"result", 1030}, {"resultStr", "invalid data buffer"}}},
        {{{"httpCode", "401"}, {"httpDesc", "Unauthorized. Not authorized"}},
         {{"result", 401}, {"resultStr", "Unauthorized. Not authorized"}}},
        {{{"httpCode", 4259840}, {"httpDesc", "Nothing was returned from the server"}},
         {{"result", 4259840}, {"resultStr", "Nothing was returned from the server"}}},
        {json::object(), {{"result", 1}, {"resultStr", "unknown error"}}},
    };
    for (const auto& [curlReply, expected] : cases) EXPECT_EQ(Fernlink_Curl::updateReturnDict(curlReply), expected);
}

TEST(FernlinkCurlHelpers, UnicodeDataNormalize) {
    const std::string composed = "Caf\xC3\xA9";       // é as one code point
    const std::string decomposed = "Cafe\xCC\x81";    // e and a combining acute
    EXPECT_EQ(Fernlink_Curl::UnicodeDataNormalize(decomposed, 1), composed);
    EXPECT_EQ(Fernlink_Curl::UnicodeDataNormalize(composed, 2), decomposed);
    EXPECT_EQ(Fernlink_Curl::UnicodeDataNormalize(decomposed, 3), decomposed);
    EXPECT_EQ(Fernlink_Curl::UnicodeDataNormalize(composed, 0), composed);
    EXPECT_EQ(Fernlink_Curl::UnicodeDataNormalize("", 1), "");
}

TEST(FernlinkCurlHelpers, SharedClientIsMadeOnceUnderConcurrentFirstCalls) {
    std::vector<Fernlink_Curl*> seen(16);
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &Fernlink_Curl::sharedClient(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<Fernlink_Curl*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(seen.front()->GroupPath(), "");
    EXPECT_FALSE(seen.front()->getSubsysInfoFromWWN("any"));
}

}  // namespace
