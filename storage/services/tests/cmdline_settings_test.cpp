// The command-line settings words, their values and id lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tidecore/cmdline_settings.h"
#include "tidecore/result_codes.h"

namespace {

// TEXT split into its words; RC the result.
std::vector<std::string> split(std::string text, uint32_t* rc) {
    // The extra terminator becomes part of the writable buffer, as the call takes a plain char
    // pointer and no length.
    text.push_back('\0');
    // One slot per character, terminator included, is more than the number of words the text can
    // hold.
    std::vector<char*> words(text.size());
    uint32_t count = 0;
    *rc = processCmdLineSettings(text.data(), words.data(), &count);
    if (*rc != 0) return {};
    // Copies the words while the local text still exists, so the result stays valid even if they
    // point into it.
    return std::vector<std::string>(words.begin(), words.begin() + count);
}

TEST(CmdLineSettings, QuotedTextSplitsIntoWords) {
    // Blanks and tabs around a word are dropped, but those around its "=" stay. Splitting does not
    // ask for a "=" at all: 276 times "x" passes as one word. That length, counted without the
    // quotes, is the longest accepted.
    const struct {
        std::string text;
        uint32_t rc;
        std::vector<std::string> words;
    } cases[] = {
        {"\"a=1, bb=2\"", 0, {"a=1", "bb=2"}},
        {"\"  name = x ,size=2GB\t\"", 0, {"name = x", "size=2GB"}},
        {"\"a=1,,b=2\"", I2_RC_INVALID_SETTING_PARAMETERS, {}},
        {"\"a=1, b\"", I2_RC_INVALID_SETTING_PARAMETERS, {}},  // a word under 3 characters
        {"a=1, b=2", I2_RC_SETTINGS_NOT_QUOTED, {}},
        {"\"a=1", I2_RC_SETTINGS_NOT_QUOTED, {}},
        {"\"" + std::string(277, 'x') + "\"", I2_RC_INPUT_TOO_LONG, {}},
        {"\"" + std::string(276, 'x') + "\"", 0, {std::string(276, 'x')}},
    };
    for (const auto& c : cases) {
        uint32_t rc = 1;
        EXPECT_EQ(split(c.text, &rc), c.words) << c.text;
        EXPECT_EQ(rc, c.rc) << c.text;
    }
    // An array and not a literal, because the command is rewritten in place: the option and both
    // quotes disappear.
    char console[] = "-s \"a=1,b=2\"";
    ASSERT_EQ(processConsolecmd(console), 0u);
    EXPECT_STREQ(console, "a=1,b=2");
}

TEST(CmdLineSettings, ValidationNamesTheBadWord) {
    const char* names[] = {"name", "size"};
    const struct {
        const char* word;
        uint32_t rc;
        const char* message;
    } cases[] = {
        {"NAME = x", 0, ""},
        {"=x", I2_RC_INVALID_SETTING_PARAMETERS, "-s: invalid setting format"},
        {"name x", I2_RC_INVALID_SETTING_PARAMETERS, "-s: invalid setting format"},
        {"names=x", I2_RC_INVALID_SETTING_PARAMETERS, "-s: invalid setting option - names"},
    };
    for (const auto& c : cases) {
        char message[CMDLINE_MESSAGE_SIZE] = "";
        // The first word is valid, so the message must come from checking the second one.
        char* words[] = {const_cast<char*>("size=1"), const_cast<char*>(c.word)};
        EXPECT_EQ(cliparse_validateCmdLineSettings(message, 's', words, names, 2, 2), c.rc) << c.word;
        EXPECT_STREQ(message, c.message);
    }
}

TEST(CmdLineSettings, ValuesOfNamedWords) {
    char* words[] = {const_cast<char*>("NAME = x "), const_cast<char*>("empty=  "), const_cast<char*>("n=42"),
                     const_cast<char*>("big=4294967296"),  const_cast<char*>("bad=12a"), const_cast<char*>("on=Enable"),
                     const_cast<char*>("sz=1.5GB"),   const_cast<char*>("long=0123456789")};
    const uint32_t count = 8;
    // Room for seven characters and the terminator. A stored value that does not fit is refused,
    // as the ten digits of "long" show, whereas a default text is cut: "default-text" becomes
    // "default".
    char value[8];
    EXPECT_EQ(retrieveCmdLineSettings(words, count, "name", value, sizeof value), 0u);
    EXPECT_STREQ(value, "x");
    EXPECT_EQ(retrieveCmdLineSettings(words, count, "empty", value, sizeof value), I2_RC_SETTING_VALUE_EMPTY);
    EXPECT_EQ(retrieveCmdLineSettings(words, count, "nam", value, sizeof value), I2_RC_NOT_FOUND);
    EXPECT_EQ(retrieveCmdLineSettings(words, count, "long", value, sizeof value), I2_RC_SETTING_VALUE_TOO_LONG);
    EXPECT_EQ(getCmdLineSettingsString(words, count, "other", "default-text", value, sizeof value), 0u);
    EXPECT_STREQ(value, "default");

    // The output differs by kind of failure: a malformed number leaves the earlier 7 in place,
    // while an empty value reports an error and still stores the default 5. An absent name is no
    // error and gives the default.
    const struct {
        const char* name;
        uint32_t rc, value;
    } numbers[] = {
        {"n", 0, 42},
        {"big", I2_RC_INVALID_SETTING_PARAMETERS, 7},  // past 32 bits: refused, not wrapped
        {"bad", I2_RC_INVALID_SETTING_PARAMETERS, 7},
        {"empty", I2_RC_INVALID_PARAMETER, 5},
        {"absent", 0, 5},
    };
    for (const auto& c : numbers) {
        uint32_t n = 7;
        EXPECT_EQ(getCmdLineSettingsUint(words, count, c.name, 5, &n), c.rc) << c.name;
        EXPECT_EQ(n, c.value) << c.name;
    }
    uint8_t flag = 9;
    EXPECT_EQ(getCmdLineSettingsBoolean(words, count, "on", 0, &flag), 0u);
    EXPECT_EQ(flag, 1);
    // A value of 42 is not a boolean, and the error comes with the default 0 in place of the
    // earlier 1.
    EXPECT_EQ(getCmdLineSettingsBoolean(words, count, "n", 0, &flag), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(flag, 0);
    uint64_t size = 0;
    EXPECT_EQ(getCmdLineSettingsSize(words, count, "sz", 1, &size), 0u);
    // 1.5 times 1024 to the third power. The 1000-based call below reads the same text as 1.5
    // times 1000 to the third.
    EXPECT_EQ(size, 1610612736u);
    EXPECT_EQ(getCmdLineSettingsSize1000Based(words, count, "sz", 1, &size), 0u);
    EXPECT_EQ(size, 1500000000u);
    // Unlike the number call above, an empty size counts as absent and yields the default without
    // an error.
    EXPECT_EQ(getCmdLineSettingsSize(words, count, "empty", 77, &size), 0u);
    EXPECT_EQ(size, 77u);
}

TEST(CmdLineSettings, TextsAsBoundedValues) {
    uint32_t n = 0;
    uint64_t wide = 0;
    uint8_t flag = 0;
    // Both bounds are inclusive: 10 passes with a maximum of 10, and 11 does not.
    EXPECT_EQ(retrieveCmdLineSettingsUint("10", &n, 1, 10), 0u);
    EXPECT_EQ(n, 10u);
    for (const char* bad : {"11", "0", "", "-1", "1x", "99999999999"})
        EXPECT_EQ(retrieveCmdLineSettingsUint(bad, &n, 1, 10), I2_RC_INVALID_SETTING_PARAMETERS) << bad;
    EXPECT_EQ(retrieveCmdLineSettingsUint_Extend("99999999999", &wide, 0, UINT64_MAX), 0u);
    EXPECT_EQ(wide, 99999999999u);
    // One more than the largest 64-bit value, so it must be detected as overflow even though the
    // bounds allow the full range.
    EXPECT_EQ(retrieveCmdLineSettingsUint_Extend("18446744073709551616", &wide, 0, UINT64_MAX),
              I2_RC_INVALID_SETTING_PARAMETERS);
    EXPECT_EQ(retrieveCmdLineSettingsSize("2KB", &wide, 1024, 4096), 0u);
    EXPECT_EQ(wide, 2048u);
    // The bounds apply to the converted size: 8 * 1024 = 8192 is above 4096.
    EXPECT_EQ(retrieveCmdLineSettingsSize("8KB", &wide, 1024, 4096), I2_RC_INVALID_SETTING_PARAMETERS);
    for (const auto& [text, value] : {std::pair{"ON", 1}, {"Yes", 1}, {"off", 0}, {"DISABLE", 0}}) {
        EXPECT_EQ(retrieveCmdLineSettingsEnable(text, &flag), 0u) << text;
        EXPECT_EQ(flag, value) << text;
    }
    EXPECT_EQ(retrieveCmdLineSettingsEnable("maybe", &flag), I2_RC_INVALID_SETTING_PARAMETERS);
    EXPECT_EQ(retrieveCmdLineSettingsPsuType("Redundant", &n), 0u);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(retrieveCmdLineSettingsPsuType("triple", &n), I2_RC_INVALID_SETTING_PARAMETERS);
}

TEST(CmdLineSettings, IdListsExpandUpToTheCapacity) {
    // Reaching the capacity is not an error: "1~3,7" with room for three gives 1, 2, 3 and drops
    // the 7. A caller that must know about dropped ids cannot tell from the result code.
    const struct {
        const char* text;
        uint32_t capacity, rc;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"1~3,7", 3, 0, {1, 2, 3}},
        {"1~3, 7", 8, 0, {1, 2, 3, 7}},
        {"5", 8, 0, {5}},
        {"0~9999999", 4, 0, {0, 1, 2, 3}},  // a wide range stops at the capacity
        {"3~1", 8, I2_RC_INVALID_PARAMETER, {}},
        {"1,,2", 8, I2_RC_INVALID_PARAMETER, {}},
        {"1-3", 8, I2_RC_INVALID_PARAMETER, {}},
        {"1~2~3", 8, I2_RC_INVALID_PARAMETER, {}},
        {"1234567890", 8, I2_RC_INVALID_PARAMETER, {}},  // over 9 characters
        {"1 2", 8, I2_RC_INVALID_PARAMETER, {}},
    };
    for (const auto& c : cases) {
        // The vector is exactly as large as the announced capacity, and its filler value differs
        // from the ids expected here, so a slot counted but not written shows up.
        std::vector<uint32_t> ids(c.capacity, 0xFFFFFFFF);
        // In: the number of slots. Out: the number of ids stored, which trims the vector before
        // the comparison.
        uint32_t count = c.capacity;
        EXPECT_EQ(processCmdLineIdList(c.text, ids.data(), &count), c.rc) << c.text;
        if (c.rc != 0) continue;
        ids.resize(count);
        EXPECT_EQ(ids, c.ids) << c.text;
    }
    uint32_t count = 1;
    EXPECT_EQ(processCmdLineIdList("1", nullptr, &count), I2_RC_PROGRAM_ERROR);
}

}  // namespace
