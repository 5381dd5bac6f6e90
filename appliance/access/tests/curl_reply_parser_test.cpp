#include "fernlink/send_curl_command.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

struct ParseCase {
    const char* name;
    std::string output;
    json expected;
};

TEST(CurlReplyParser, Table) {
    const ParseCase cases[] = {
        {"ok with token and body",
         "HTTP/1.1 200 OK\r\nNasinfo: tok123\r\nContent-Type: application/json\r\n\r\n{\"result\":0}",
         {{"httpCode", "200"}, {"httpDesc", "OK. "}, {"retToken", "tok123"}, {"retData", "{\"result\":0}"}}},
        {"appliance code in parentheses",
         "HTTP/1.1 400 Bad Request\r\nContent-Length: 30\r\n\r\nwrong value (0x402)",
         {{"httpCode", "1026"}, {"httpDesc", "Bad Request. wrong value "}}},
        {"unauthorized with text",
         "HTTP/1.1 401 Unauthorized\r\n\r\nNot authorized",
         {{"httpCode", "401"}, {"httpDesc", "Unauthorized. Not authorized"}}},
        {"interim continue then ok",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nNasinfo: t\r\n\r\n[1,2]",
         {{"httpCode", "200"}, {"httpDesc", "Continue. OK. "}, {"retToken", "t"}, {"retData", "[1,2]"}}},
        {"HTTP/1.0 status line",
         "HTTP/1.0 401 Unauthorized\r\n\r\nunauthorized",
         {{"httpCode", "401"}, {"httpDesc", "Unauthorized. unauthorized"}}},
        {"HTTP/2 status line, lower-case header",
         "HTTP/2 200 \r\nnasinfo: abc\r\n\r\n{}",
         {{"httpCode", "200"}, {"httpDesc", ". "}, {"retToken", "abc"}, {"retData", "{}"}}},
        {"body ending in CRLF",
         "HTTP/1.1 200 OK\r\n\r\n{\"a\":1}\r\n",
         {{"httpCode", "200"}, {"httpDesc", "OK. "}, {"retData", "{\"a\":1}"}}},
        {"no body: no header line taken as body",
         "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n",
         {{"httpCode", "204"}, {"httpDesc", "No Content. "}}},
        {"multi-word reason", "HTTP/1.1 503 Service Unavailable\r\n\r\n",
         {{"httpCode", "503"}, {"httpDesc", "Service Unavailable. "}}},
        {"parentheses without a number keep the status",
         "HTTP/1.1 400 Bad Request\r\n\r\nsee (the manual)",
         {{"httpCode", "400"}, {"httpDesc", "Bad Request. see (the manual)"}}},
        {"closing parenthesis before the opening one",
         "HTTP/1.1 400 Bad Request\r\n\r\nx) y (204)",
         {{"httpCode", "516"}, {"httpDesc", "Bad Request. x) y "}}},
        {"no status line", "garbage", json::object()},
        {"no status line, JSON", "{\"a\":1}", {{"retData", "{\"a\":1}"}}},
        {"empty output", "", json::object()},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(SendCurlCommand::parseRetDict(c.output), c.expected) << c.name;
}

TEST(CurlReplyParser, InvalidUtf8BecomesReplacementCharacters) {
    json reply = SendCurlCommand::parseRetDict("HTTP/1.1 500 Oops\r\n\r\nbad \xFF byte");
    EXPECT_EQ(reply["httpDesc"], "Oops. bad \xEF\xBF\xBD byte");
    EXPECT_NO_THROW(reply.dump());
}

TEST(CurlReplyParser, GetHttpResponse) {
    EXPECT_EQ(SendCurlCommand::getHttpResponse("Bad Request. no such share (0x100)"),
              (json{{"httpDesc", "Bad Request. no such share "}, {"httpCode", "256"}}));
    EXPECT_EQ(SendCurlCommand::getHttpResponse("Fail (410000)"), (json{{"httpDesc", "Fail "}, {"httpCode", "4259840"}}));
    EXPECT_EQ(SendCurlCommand::getHttpResponse("Fail (0xFFFFFFFFF)"), (json{{"httpDesc", "Fail (0xFFFFFFFFF)"}}));
    EXPECT_EQ(SendCurlCommand::getHttpResponse("OK. "), (json{{"httpDesc", "OK. "}}));
}

}  // namespace
