/*
 * Checks the depth limit of the JSON parser and that a value at that limit can still be copied,
 * printed and masked. Text that nests too deeply gives a discarded value, just as malformed text
 * does, so callers have one failure to test for.
 */
#include "platform/dictionary/description.h"
#include "platform/dictionary/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts all the opening brackets before the closing ones: nested(3) is "[[[]]]", three levels deep.
std::string nested(std::size_t depth, char open = '[', char close = ']') {
    return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonText, NestingPastTheLimitIsRefusedLikeMalformedText) {
    // The limit counts objects and arrays together: in "mixed" one object around kMaxJsonDepth
    // arrays is one level too many. Brackets inside a text add nothing, and an escaped quote
    // doesn't end that text.
    struct Case {
        const char* what;
        std::string text;
        bool parsed;
    } cases[] = {
        {"at the limit", nested(platform::kMaxJsonDepth), true},
        {"one past", nested(platform::kMaxJsonDepth + 1), false},
        {"objects", std::string(platform::kMaxJsonDepth + 1, '{') + "}", false},
        {"100 000 levels", nested(100000), false},
        {"mixed", "{\"a\":" + std::string(platform::kMaxJsonDepth, '[') + "1" + std::string(platform::kMaxJsonDepth, ']') + "}",
         false},
        {"brackets inside texts do not count", "[\"" + std::string(100000, '[') + "\\\"{\"]", true},
        {"an escaped quote keeps the text open", "[\"\\\"[[[\"]", true},
        {"malformed", "{\"a\":", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const nlohmann::json value = platform::parseJson(c.text);
        EXPECT_EQ(!value.is_discarded(), c.parsed);
    }
}

TEST(JsonText, WhatItAcceptsCanBeCopiedPrintedAndMasked) {
    const nlohmann::json deep = platform::parseJson(nested(platform::kMaxJsonDepth, '[', ']'));
    ASSERT_FALSE(deep.is_discarded());
    const nlohmann::json copy = deep;
    // Compact output has one opening and one closing bracket for each level, hence twice the
    // depth.
    EXPECT_EQ(copy.dump().size(), 2 * platform::kMaxJsonDepth);
    EXPECT_FALSE(platform::describeMasked(copy).empty());
}

}  // namespace
