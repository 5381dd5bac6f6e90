/*
 * Checks that a ProcessStateGuard leaves the process as it found it. The test sets known starting
 * values, then changes environment variables, fixed paths, an SLP property and a replaceable
 * function inside a block that owns the guard. Leaving the block destroys the guard, and the
 * checks after it compare each state with its starting value.
 */
#include "testing/process_state_guard.h"

#include "platform/fixed_paths.h"

#include <slp.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

std::function<int()> gProbe = [] { return 0; };
std::function<int()> setProbe(std::function<int()> probe) {
    auto previous = std::move(gProbe);
    gProbe = std::move(probe);
    return previous;
}

// Gives an unset variable a visible text, since building a string from the null that getenv
// returns is undefined.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "(unset)";
}

TEST(ProcessStateGuard, PutsBackEverythingATestChanged) {
    ::setenv("GUARD_TEST_KEPT", "before", 1);
    ::setenv("GUARD_TEST_REMOVED", "there", 1);
    ::unsetenv("GUARD_TEST_ADDED");
    platform::setFixedPath("zip", "/opt/before/zip");
    const std::string waits = SLPGetProperty("net.slp.unicastMaximumWait");
    {
        testing_support::ProcessStateGuard state;
        ::setenv("GUARD_TEST_KEPT", "after", 1);
        ::unsetenv("GUARD_TEST_REMOVED");
        ::setenv("GUARD_TEST_ADDED", "new", 1);
        platform::setFixedPath("zip", "/opt/after/zip");
        platform::setFixedPath("curl", "/opt/after/curl");
        state.setSlpProperty("net.slp.unicastMaximumWait", "1");
        state.setSlpProperty("net.slp.unicastMaximumWait", "2");  // the first value before comes back
        state.replace(&setProbe, [] { return 1; });
        // Replaced twice on purpose: afterwards the probe must return 0 again, not the 1 of the
        // first replacement.
        state.replace(&setProbe, [] { return 2; });
        EXPECT_EQ(gProbe(), 2);
        EXPECT_STREQ(SLPGetProperty("net.slp.unicastMaximumWait"), "2");
    }
    EXPECT_EQ(env("GUARD_TEST_KEPT"), "before");
    EXPECT_EQ(env("GUARD_TEST_REMOVED"), "there");
    EXPECT_EQ(env("GUARD_TEST_ADDED"), "(unset)");
    // Comparing the whole list also proves that the added "curl" override is gone.
    EXPECT_EQ(platform::fixedPathOverrides(),
              (std::vector<std::pair<std::string, std::string>>{{"zip", "/opt/before/zip"}}));
    EXPECT_EQ(SLPGetProperty("net.slp.unicastMaximumWait"), waits);
    EXPECT_EQ(gProbe(), 0);
    platform::setFixedPath("zip", "");
}

}  // namespace
