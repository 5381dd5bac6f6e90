#include "platform/crypto/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::crypto::base64Decode;
using platform::crypto::base64DecodeIgnoringUnknown;
using platform::crypto::base64Encode;

std::string text(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

TEST(Base64, KnownTextsEncodeAndDecodeStrictly) {
    const std::pair<std::string, std::string> table[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
        {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00\x3f", 4), "//4APw=="},
    };
    for (const auto& [plain, encoded] : table) {
        EXPECT_EQ(base64Encode(plain), encoded);
        auto back = base64Decode(encoded);
        ASSERT_TRUE(back) << encoded;
        EXPECT_EQ(text(*back), plain);
        EXPECT_EQ(text(base64DecodeIgnoringUnknown(encoded)), plain);
    }
}

TEST(Base64, StrictDecodingRejectsWhatIsNotWholePaddedGroups) {
    for (const char* bad : {"Zg", "Zg=", "Zm9v\n", " Zm9v", "Zm9v!A==", "Z===", "Zg==Zm9v", "Zm=v"})
        EXPECT_FALSE(base64Decode(bad)) << bad;
}

TEST(Base64, LenientDecodingSkipsUnknownCharacters) {
    EXPECT_EQ(text(base64DecodeIgnoringUnknown("Zm9v\nYmFy")), "foobar");
    EXPECT_EQ(text(base64DecodeIgnoringUnknown(" Zm 9v*Yg==junk")), "foob");
    EXPECT_EQ(text(base64DecodeIgnoringUnknown("Zm9vY")), "foo");
}

}  // namespace
