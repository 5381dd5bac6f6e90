#include "appliance/access/appliance_errors.h"

#include <gtest/gtest.h>

namespace fernlink {
namespace {

TEST(ApplianceErrors, TextsOfBothTables) {
    struct Case {
        std::int64_t code;
        std::string_view client;
        std::string_view cloud;
    };
    const Case cases[] = {
        {0, "no error", "no error"},
        {1026, "invalid parameter", "invalid parameter"},
        {16384, "device not found", "device not found"},
        {0x410000, "Nothing was returned from the server", "Nothing was returned from the server"},
        {0x410038, "Network is unreachable", "unknown"},
        {8241, "invalid IP address", "unknown"},
        {0x410049, "File already exists", "File already exists"},
        {42, "unknown", "unknown"},
        {-1, "unknown", "unknown"},
        {0x4100000000, "unknown", "unknown"},  // does not wrap into 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applianceErrorText(c.code), c.client) << c.code;
        EXPECT_EQ(cloudErrorText(c.code), c.cloud) << c.code;
    }
}

TEST(ApplianceErrors, TableIsSortedAndComplete) {
    const auto& table = applianceErrorTable();
    ASSERT_EQ(table.size(), 18u);
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].code, table[i].code);
    std::size_t cloudRows = 0;
    for (const auto& row : table) cloudRows += row.inCloudTable;
    EXPECT_EQ(cloudRows, 16u);
}

}  // namespace
}  // namespace fernlink
