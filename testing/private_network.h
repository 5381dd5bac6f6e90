// Puts the calling test process into a network namespace of its own, with the
// loopback interface up and a multicast route on it, so fixed ports never
// clash between tests and no packet leaves the machine.
//
// Call it first thing in a test, before any thread starts. The first call
// makes the namespace; later calls in the same process (gtest cases run one
// after another in one program) stay in it, so threads that an earlier case
// started still reach what a later one listens on. Needs root; without it the
// test should skip:
//
//   if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Empty on success, else why the namespace could not be made.
std::string enterPrivateNetwork();

// Runs /usr/bin/ip with ARGUMENTS ("link", "set", "lo", "multicast", "on"),
// its output dropped; true when it exits 0.
bool runIp(std::vector<std::string> arguments);

}  // namespace testing_support
