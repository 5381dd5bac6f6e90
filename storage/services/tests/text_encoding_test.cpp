// The block encoding of stored texts and files and base64, against texts
// worked out by hand from the stored forms.
#include <gtest/gtest.h>

#include <string>

#include "testing/file_text.h"
#include "testing/temp_dir.h"
#include "tidecore/text_encoding.h"

namespace {

// The text and its terminator are padded with zeros to a multiple of eight bytes, and each byte is
// written as three decimal digits. "abc" takes 4 bytes, padded to 8, which makes 24 digits
// beginning with 097 for "a".
TEST(TextEncoding, StringsAreThreeDigitsPerPaddedByte) {
    // Room for 32 bytes at three digits each plus the terminator: 32 * 3 + 1 = 97.
    char encoded[97];
    ASSERT_EQ(encryptString("abc", encoded, sizeof encoded, "vob5860"), 0u);
    EXPECT_STREQ(encoded, "097098099000000000000000");
    char text[32] = "leftover";
    ASSERT_EQ(decryptString(encoded, text, sizeof text, "vob5860"), 0u);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(text[8], '\0');  // the whole output was zeroed

    // Seven characters and the terminator make one block without padding.
    ASSERT_EQ(encryptString("1234567", encoded, sizeof encoded, "vob5860"), 0u);
    EXPECT_STREQ(encoded, "049050051052053054055000");
    // 31 characters and the terminator fill four blocks, which gives 96 digits and just fits. One
    // more character needs a fifth block, 120 digits, and is refused with 263.
    const std::string fits(31, 'p'), tooLong(32, 'p');
    ASSERT_EQ(encryptString(fits.c_str(), encoded, sizeof encoded, "vob5860"), 0u);
    EXPECT_EQ(std::string(encoded).size(), 96u);
    ASSERT_EQ(decryptString(encoded, text, sizeof text, "vob5860"), 0u);
    EXPECT_EQ(std::string(text), fits);
    EXPECT_EQ(encryptString(tooLong.c_str(), encoded, sizeof encoded, "vob5860"), 263u);
}

TEST(TextEncoding, DecodingRefusesWhatItCannotHold) {
    // Eight bytes hold what 24 digits decode to. That is why 25 digits are refused for size and 24
    // zeros are accepted at the end.
    char text[8];
    EXPECT_EQ(decryptString(std::string(25, '0').c_str(), text, sizeof text, ""), 263u);
    EXPECT_EQ(decryptString("097256", text, sizeof text, ""), 0x402u);   // not a byte
    EXPECT_EQ(decryptString("09a000", text, sizeof text, ""), 0x402u);   // not digits
    EXPECT_EQ(decryptString(std::string(24, '0').c_str(), text, sizeof text, ""), 0u);
}

// Files are handled in blocks of eight bytes. A last block that is not full is closed by 0xFF and
// filled with zeros, so 13 bytes become 13 + 1 + 2 = 16. A text of exactly eight bytes gets no
// mark, and an empty file stays empty.
TEST(TextEncoding, FilesAreBlocksClosedByFF) {
    testing_support::TempDir dir("text-encoding");
    const struct {
        std::string source, encoded, decoded;
    } cases[] = {
        {"hello, world!", std::string("hello, world!\xff\0\0", 16), "hello, world!"},
        {"exactly8", "exactly8", "exactly8"},
        {"", "", ""},
        {std::string("ab\xff" "cd"), std::string("ab\xff\0\0\0\0\0", 8), "ab"},  // 0xFF ends the text
    };
    for (const auto& c : cases) {
        testing_support::writeFile(dir.file("plain"), c.source);
        ASSERT_EQ(encryptTextFile(dir.file("plain").c_str(), dir.file("coded").c_str(), "vob5860"), 0u);
        EXPECT_EQ(testing_support::readFile(dir.file("coded")), c.encoded) << c.source;
        ASSERT_EQ(decryptTextFile(dir.file("coded").c_str(), dir.file("back").c_str(), "vob5860"), 0u);
        EXPECT_EQ(testing_support::readFile(dir.file("back")), c.decoded) << c.source;
    }
    // A source that does not exist and a target in a missing folder give the same result.
    EXPECT_EQ(encryptTextFile(dir.file("none").c_str(), dir.file("coded").c_str(), ""), 259u);
    EXPECT_EQ(decryptTextFile(dir.file("coded").c_str(), dir.file("no/such/folder").c_str(), ""), 259u);
}

// Encodes into a buffer of exactly CAPACITY bytes and returns the text without its terminator, or
// an empty string if the call fails. RC and LENGTH are left for the caller to check.
std::string encode(const std::string& data, size_t capacity, uint32_t* rc, size_t* length) {
    std::string out(capacity, '#');
    *rc = base64_encode(reinterpret_cast<unsigned char*>(out.data()), capacity, length,
                        reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return out.substr(0, *rc == 0 ? *length : 0);
}

TEST(Base64, EncodesTheStandardAlphabetWithPadding) {
    const struct {
        const char *data, *text;
    } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe?", "//4/"}};
    for (const auto& c : cases) {
        // Starts as a failure, so a result that was never set would be noticed.
        uint32_t rc = 1;
        size_t length = 99;
        EXPECT_EQ(encode(c.data, 64, &rc, &length), c.text);
        EXPECT_EQ(rc, 0u);
    }
    uint32_t rc = 0;
    size_t length = 0;
    // Three bytes give four characters, and the terminator needs a fifth place. A capacity of 4 is
    // therefore too small, and the length reports the 5 that are needed.
    encode("abc", 4, &rc, &length);
    EXPECT_EQ(rc, BASE64_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(encode("abc", 5, &rc, &length), "YWJj");
    // A null buffer of size 0 can be used to ask for the needed size: one byte still takes a whole
    // group of four plus the terminator.
    EXPECT_EQ(base64_encode(nullptr, 0, &length, reinterpret_cast<const unsigned char*>("a"), 1),
              BASE64_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 5u);
}

TEST(Base64, DecodesAndRefusesBadText) {
    const struct {
        std::string text;
        uint32_t rc;
        std::string data;
    } cases[] = {
        {"Zg==", 0, "f"},
        {"Zm9vYmFy", 0, "foobar"},
        {"Zm9v\nYmFy", 0, "foobar"},
        {"Zm9v  \r\nYmFy  ", 0, "foobar"},  // blanks may end a line or the text
        {"", 0, ""},
        {"Zm 9v", BASE64_RC_INVALID_CHARACTER, ""},  // a blank inside a line
        {"Zg=a", BASE64_RC_INVALID_CHARACTER, ""},   // data after "="
        {"Z===", BASE64_RC_INVALID_CHARACTER, ""},   // three "="
        {"Zm9*", BASE64_RC_INVALID_CHARACTER, ""},
        {"Zm9\xc3\xa9", BASE64_RC_INVALID_CHARACTER, ""},
        {"Zm9v\r", BASE64_RC_INVALID_CHARACTER, ""},  // a lone carriage return
        {"Zm9vYg", 0, "foob"},                        // a last group without its padding
        {"Zm9vYmE", 0, "fooba"},
        {"Zg=", 0, "f"},                              // or with part of it
    };
    for (const auto& c : cases) {
        unsigned char out[16];
        size_t length = 99;
        EXPECT_EQ(base64_decode(out, sizeof out, &length, reinterpret_cast<const unsigned char*>(c.text.data()),
                                c.text.size()),
                  c.rc)
            << c.text;
        // The output is compared only after a success; a refused text makes no promise about the
        // buffer or the length.
        if (c.rc == 0) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), c.data) << c.text;
        }
    }
    // Eight characters without padding decode to 6 bytes, one more than fits. The reported need is
    // 6 and not 7, since decoded data gets no terminator.
    unsigned char small[5];
    size_t length = 0;
    EXPECT_EQ(base64_decode(small, sizeof small, &length, reinterpret_cast<const unsigned char*>("Zm9vYmFy"), 8),
              BASE64_RC_BUFFER_TOO_SMALL);
    EXPECT_EQ(length, 6u);
}

}  // namespace
