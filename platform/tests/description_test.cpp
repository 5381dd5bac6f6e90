/*
 * Checks how a JSON value is printed in dictionary form, and that values under secret keys are
 * masked before printing. describe is tested on its own, then isSecretKey, maskSecrets and
 * describeMasked follow on one nested input.
 */
#include "platform/dictionary/description.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

TEST(Description, PrintsTheDictionaryForm) {
    // Keys come out sorted because a json object keeps them so, true prints as 1 and null as
    // <null>. Quotes appear where a text is empty or holds more than plain letters and digits, as
    // in "vol_name" and "my share", yet a text at the top level is printed bare.
    struct Case {
        json value;
        const char* printed;
    } cases[] = {
        {json::object(), "{\n}"},
        {json{{"wwn", "2000AB"}, {"n", 5}, {"ok", true}, {"none", nullptr}},
         "{\n    n = 5;\n    none = <null>;\n    ok = 1;\n    wwn = 2000AB;\n}"},
        {json{{"vol_name", "my share"}, {"q", "say \"hi\"\n"}, {"e", ""}},
         "{\n    e = \"\";\n    q = \"say \\\"hi\\\"\\n\";\n    \"vol_name\" = \"my share\";\n}"},
        {json{{"a", json{{"b", 1}}}, {"l", {1, "x y"}}},
         "{\n    a =     {\n        b = 1;\n    };\n    l =     (\n        1,\n        \"x y\"\n    );\n}"},
        {json::array(), "(\n)"},
        {json("plain text; as is"), "plain text; as is"},
        {json(2.5), "2.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::describe(c.value), c.printed) << c.value.dump();
}

TEST(Description, SecretKeysAreMaskedAtEveryDepth) {
    for (const char* key : {"admin_password", "nas_password", "view_password", "password", "passwd", "user_pwd",
                            "token", "accessToken", "retToken", "secretKey", "secret_key", "Nasinfo"})
        EXPECT_TRUE(platform::isSecretKey(key)) << key;
    // Near misses that must stay readable: "access_key_id" contains "key" and "info" is the tail
    // of "Nasinfo", but neither is secret.
    for (const char* key : {"user_name", "wwn", "ip", "access_key_id", "info"})
        EXPECT_FALSE(platform::isSecretKey(key)) << key;

    json input = {{"wwn", "W1"},
                  {"nas_password", "s3cr;et"},
                  {"accounts", {{{"user", "u"}, {"password", "p"}}}},
                  {"token", {{"nested", "t"}}}};
    json masked = platform::maskSecrets(input);
    EXPECT_EQ(masked["wwn"], "W1");
    EXPECT_EQ(masked["nas_password"], platform::kMaskedValue);
    EXPECT_EQ(masked["accounts"][0]["password"], platform::kMaskedValue);
    EXPECT_EQ(masked["accounts"][0]["user"], "u");
    // The value under a secret key is replaced whole even when it is an object, so the inner key
    // "nested" disappears as well.
    EXPECT_EQ(masked["token"], platform::kMaskedValue);
    EXPECT_EQ(input["nas_password"], "s3cr;et");  // the original is untouched
    std::string printed = platform::describeMasked(input);
    for (const char* secret : {"s3cr", "\"p\"", "nested"}) EXPECT_EQ(printed.find(secret), std::string::npos);
}

}  // namespace
