/*
 * Checks how loosely typed dictionary values are read as whole numbers and compared as ids.
 * wholeNumber decides which values count as integers, and the id cases follow the same line
 * between numbers, digit texts and other values.
 */
#include "platform/dictionary/values.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using nlohmann::json;

TEST(DictionaryValues, WholeNumbersAreNumbersOrTextsOfDigitsOnly) {
    // A floating-point number passes when it has no fraction, as 3.0 does, and a text may carry
    // one sign. The last two texts are the ends of the signed 64-bit range.
    const std::pair<json, std::int64_t> whole[] = {
        {json(1), 1},
        {json(-7), -7},
        {json(3.0), 3},
        {json("0"), 0},
        {json("+12"), 12},
        {json("-2"), -2},
        {json("9223372036854775807"), std::numeric_limits<std::int64_t>::max()},
        {json("-9223372036854775808"), std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& [value, number] : whole) EXPECT_EQ(platform::wholeNumber(value), number) << value.dump();
    // The two long texts lie one past each end of the range, and 18446744073709551615 is a real
    // number too large for a signed 64-bit result. Blanks, fractions and hex prefixes are refused,
    // not skipped or cut off.
    for (const json& value : {json(""), json("-"), json("+"), json(" 1"), json("1 "), json("1.5"), json("12a"),
                              json("0x10"), json("9223372036854775808"), json("-9223372036854775809"), json(1.5),
                              json(18446744073709551615u), json(true), json(nullptr), json::array(), json::object()})
        EXPECT_FALSE(platform::wholeNumber(value)) << value.dump();
}

// Ids as the appliance and the registry give them: numbers and texts of
// digits are one id by their value; other texts only when equal; null is no id.
TEST(DictionaryValues, IdsCompareAsIntegersWhereTheyAreWholeNumbers) {
    const std::pair<json, json> same[] = {{json(7), json("7")}, {json("07"), json(7.0)}, {json("-2"), json(-2)},
                                          {json("abc"), json("abc")}};
    for (const auto& [a, b] : same) EXPECT_TRUE(platform::sameId(a, b)) << a.dump() << " " << b.dump();
    // An empty text is not 0, "7a" is not cut down to 7, and true is not 1. Two nulls don't match
    // either, so two records without an id are never taken for the same one.
    const std::pair<json, json> different[] = {{json(7), json("8")}, {json("abc"), json("xyz")}, {json(""), json(0)},
                                               {json("7a"), json(7)},  {json(nullptr), json(nullptr)},
                                               {json(1), json(true)}};
    for (const auto& [a, b] : different) EXPECT_FALSE(platform::sameId(a, b)) << a.dump() << " " << b.dump();
}

}  // namespace
