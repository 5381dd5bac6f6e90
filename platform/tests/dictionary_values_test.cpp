#include "platform/dictionary/values.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using nlohmann::json;

TEST(DictionaryValues, WholeNumbersAreNumbersOrTextsOfDigitsOnly) {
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
    for (const json& value : {json(""), json("-"), json("+"), json(" 1"), json("1 "), json("1.5"), json("12a"),
                              json("0x10"), json("9223372036854775808"), json("-9223372036854775809"), json(1.5),
                              json(18446744073709551615u), json(true), json(nullptr), json::array(), json::object()})
        EXPECT_FALSE(platform::wholeNumber(value)) << value.dump();
}

}  // namespace
