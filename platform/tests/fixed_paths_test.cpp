/*
 * Checks the table of named paths and the ways to override an entry. A path set by the program
 * wins over the environment variable, which wins over the built-in default, and an unknown key
 * throws.
 */
#include "platform/fixed_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

TEST(FixedPaths, TableIsSortedAndUnique) {
    const auto& t = platform::fixedPathTable();
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end(),
                               [](auto& a, auto& b) { return std::string(a.key) < b.key; }));
    // is_sorted accepts equal neighbours, so duplicates need this second check. Looking at
    // neighbours is enough only because the table is sorted.
    EXPECT_EQ(std::adjacent_find(t.begin(), t.end(),
                                 [](auto& a, auto& b) { return std::string(a.key) == b.key; }),
              t.end());
}

TEST(FixedPaths, OverrideOrderIsSetterThenEnvironmentThenDefault) {
    EXPECT_EQ(platform::fixedPath("process_lock"), "/tmp/ps");
    ::setenv("CORVANE_PATH_PROCESS_LOCK", "/tmp/from-env", 1);
    EXPECT_EQ(platform::fixedPath("process_lock"), "/tmp/from-env");
    // The environment variable is still set here, so this shows that the setter wins over it.
    platform::setFixedPath("process_lock", "/tmp/from-setter");
    EXPECT_EQ(platform::fixedPath("process_lock"), "/tmp/from-setter");
    // An empty path takes the setter's override away again. With the variable removed as well, the
    // default returns and later tests find it unchanged.
    platform::setFixedPath("process_lock", "");
    ::unsetenv("CORVANE_PATH_PROCESS_LOCK");
    EXPECT_EQ(platform::fixedPath("process_lock"), "/tmp/ps");
}

TEST(FixedPaths, UnknownKeyIsAProgrammingError) {
    EXPECT_THROW(platform::fixedPath("no_such_tool"), std::out_of_range);
    EXPECT_THROW(platform::setFixedPath("no_such_tool", "/x"), std::out_of_range);
}

}  // namespace
