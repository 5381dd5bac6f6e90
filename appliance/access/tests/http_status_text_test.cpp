#include "appliance/access/http_status_text.h"

#include <gtest/gtest.h>

namespace fernlink {
namespace {

TEST(HttpStatusText, KnownCodesAndClasses) {
    const std::pair<long, std::string_view> cases[] = {
        {200, "no error"}, {401, "unauthorized"}, {404, "not found"},     {500, "internal server error"},
        {0, "server error"}, {299, "success"},    {499, "client error"}, {999, "server error"},
        {-1, "server error"}, {100, "continue"},
    };
    for (auto [code, text] : cases) EXPECT_EQ(httpStatusText(code), text) << code;
}

}  // namespace
}  // namespace fernlink
