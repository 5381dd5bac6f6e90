// A clock for tests of loops that wait on their own thread: its time moves
// only when the test says so, and a sleeper stays asleep until the time has
// moved past the end of its sleep (or the gate is opened, after which every
// sleep passes at once, as if time flew).
//
//   testing_support::GatedClock clock;
//   ... the loop under test sleeps on clock ...
//   clock.waitForSleeper(5s);   // it is waiting now
//   clock.advance(30s);         // its next pass runs
#pragma once

#include "platform/time/clock.h"

#include <condition_variable>

namespace testing_support {

class GatedClock final : public platform::Clock {
public:
    std::chrono::steady_clock::time_point now() override;
    std::chrono::system_clock::time_point wallNow() override;
    void sleepFor(std::chrono::nanoseconds duration) override;

    void advance(std::chrono::nanoseconds duration);
    // From now on every sleep passes at once (and moves the time on).
    void open();
    // Waits, real time, at most LIMIT, until some thread sleeps on this clock;
    // false when none did.
    bool waitForSleeper(std::chrono::milliseconds limit);
    // Time moved on so far.
    std::chrono::nanoseconds elapsed();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::chrono::nanoseconds elapsed_{0};
    int sleepers_ = 0;
    bool open_ = false;
};

}  // namespace testing_support
