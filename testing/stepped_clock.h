// A clock for loops that run on threads of their own: its time moves only
// when the test advances it, and a sleeper waits (really) until the test has
// advanced past its wake-up time, so the test decides when each pass runs.
#pragma once

#include "platform/time/clock.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace testing_support {

class SteppedClock final : public platform::Clock {
public:
    std::chrono::steady_clock::time_point now() override;
    std::chrono::system_clock::time_point wallNow() override;
    // Returns once the clock has been advanced by DURATION from now.
    void sleepFor(std::chrono::nanoseconds duration) override;

    void advance(std::chrono::nanoseconds duration);
    // Waits until COUNT threads are asleep on the clock; false when that does
    // not happen within ten seconds (a bound on a test's mistake, not a pause).
    bool waitForSleepers(std::size_t count = 1);
    // Advances by DURATION, then waits until a sleeper has woken and COUNT
    // threads sleep again: with DURATION the interval of a loop that sleeps
    // between passes, one pass. False as waitForSleepers.
    bool advanceAndSettle(std::chrono::nanoseconds duration, std::size_t count = 1);
    // From now on every sleep passes at once and moves the time on (for the
    // end of a test, when the loops are told to stop).
    void release();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::chrono::nanoseconds elapsed_{0};
    std::size_t sleepers_ = 0;
    std::size_t wakes_ = 0;  // sleeps ended so far
    bool released_ = false;
};

}  // namespace testing_support
