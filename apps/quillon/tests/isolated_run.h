// Runs a test case again inside private network, pid and mount namespaces,
// with a shell as pid 1 that reaps orphans (the daemonised nginx master), so
// the web stack's fixed ports and its stops never reach another test or
// the host, and everything left running dies with the namespace.
//
//   TEST(WebStack, ColdStart) {
//       RUN_ISOLATED();
//       ... the test, now inside ...
//   }
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace quillon_test {

struct Isolation {
    bool inside = false;  // true in the re-run inside the namespaces
    std::string skip;     // why namespaces cannot be had here
    int status = 0;       // outside: the re-run's exit status
};

// The environment variable that marks the run inside (set in its environment only).
extern const char* const kInsideMark;

Isolation isolate();

}  // namespace quillon_test

#define RUN_ISOLATED()                                                        \
    do {                                                                      \
        auto isolation_ = quillon_test::isolate();                            \
        if (!isolation_.skip.empty()) GTEST_SKIP() << isolation_.skip;        \
        if (!isolation_.inside) {                                             \
            EXPECT_EQ(isolation_.status, 0) << "the run inside namespaces failed"; \
            return;                                                           \
        }                                                                     \
    } while (0)
