#include "fernlink/url_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(UrlEncoding, EncodesAndDecodes) {
    struct Case {
        std::string_view plain;
        std::string_view encoded;
    };
    const Case cases[] = {
        {"a b&c", "a%20b%26c"},
        {"Volumes/My Share", "Volumes/My%20Share"},
        {":?=,!$&'()*+;[]@#~", "%3A%3F%3D%2C%21%24%26%27%28%29%2A%2B%3B%5B%5D%40%23%7E"},
        {"AZaz09-._", "AZaz09-._"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"100%", "100%25"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(URLEncodedString(c.plain), c.encoded) << c.plain;
        EXPECT_EQ(URLDecodedString(c.encoded), c.plain) << c.encoded;
    }
}

TEST(UrlEncoding, LeavesBrokenEscapesAlone) {
    EXPECT_EQ(URLDecodedString("50%"), "50%");
    EXPECT_EQ(URLDecodedString("%4"), "%4");
    EXPECT_EQ(URLDecodedString("%zz%41"), "%zzA");
    EXPECT_EQ(URLDecodedString("%2f%2F"), "//");
}

}  // namespace
