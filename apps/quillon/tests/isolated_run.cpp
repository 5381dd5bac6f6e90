/*
 * Tells by an environment mark whether the caller is already the inner run; if not, it starts this
 * program again in namespaces for the current test alone.
 */
#include "apps/quillon/tests/isolated_run.h"

#include "testing/namespace_run.h"
#include "testing/private_network.h"

#include <cstdlib>
#include <iostream>

namespace quillon_test {

const char* const kInsideMark = "QUILLON_TEST_ISOLATED";

Isolation isolate() {
    Isolation result;
    if (std::getenv(kInsideMark)) {
        result.inside = true;
        // A non-empty reason from here makes the inner run skip its test.
        result.skip = testing_support::enterPrivateNetwork();
        return result;
    }
    if (!testing_support::canMakeNamespaces()) {
        result.skip = "cannot make private network and pid namespaces (needs root)";
        return result;
    }
    // The filter is built from the running test's exact suite and name.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // This process and the tests it runs next stay outside.
    platform::ChildResult run = testing_support::runSelfInNamespaces(
        kInsideMark, {std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()});
    std::cout << run.standardOutput << std::flush;
    // A run that failed with exit status 0 becomes -1, so 0 always means success.
    result.status = run.succeeded() ? 0 : (run.exitStatus != 0 ? run.exitStatus : -1);
    return result;
}

}  // namespace quillon_test
