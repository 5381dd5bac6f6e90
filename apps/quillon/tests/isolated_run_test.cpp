// The isolated re-run: only the run inside the namespaces is marked, so the
// tests that come after one in the same program still start on the host.
#include "apps/quillon/tests/isolated_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace {

void expectBothSides() {
    auto isolation = quillon_test::isolate();
    if (!isolation.skip.empty()) GTEST_SKIP() << isolation.skip;
    if (isolation.inside) {
        EXPECT_EQ(::getppid(), 1) << "inside, the test runs below the namespace's first process";
        return;
    }
    EXPECT_EQ(isolation.status, 0) << "the run inside failed";
    EXPECT_EQ(std::getenv(quillon_test::kInsideMark), nullptr) << "the host process was marked as inside";
}

// Two in a row: the second re-runs itself inside as the first did.
TEST(IsolatedRun, MarksOnlyTheRunInside) { expectBothSides(); }
TEST(IsolatedRun, ASecondIsolatedTestIsIsolatedToo) { expectBothSides(); }

}  // namespace
