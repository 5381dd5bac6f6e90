// The clock and sleeper behind every timed wait of the system.
//
// Code that waits, retries, polls or stamps times takes a Clock& (defaulting
// to systemClock()), so tests can hand in a ManualClock and never sleep.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time, for deadlines and intervals.
    virtual std::chrono::steady_clock::time_point now() = 0;
    // Wall-clock time, for time stamps and dates.
    virtual std::chrono::system_clock::time_point wallNow() = 0;
    // Waits for DURATION (a ManualClock advances instead).
    virtual void sleepFor(std::chrono::nanoseconds duration) = 0;
    // Waits on CV (LOCK held) until DONE() holds or DURATION has passed;
    // returns DONE(). The real clocks wait on CV; a ManualClock advances by
    // DURATION when DONE() does not hold yet, without waiting.
    virtual bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                         std::chrono::nanoseconds duration, const std::function<bool()>& done);
};

// The real clocks and std::this_thread::sleep_for.
Clock& systemClock();

// A clock that only moves when told to. Thread-safe.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::chrono::system_clock::time_point wallStart = std::chrono::system_clock::time_point{});

    std::chrono::steady_clock::time_point now() override;
    std::chrono::system_clock::time_point wallNow() override;
    void sleepFor(std::chrono::nanoseconds duration) override;  // advances, returns at once
    bool waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::chrono::nanoseconds duration,
                 const std::function<bool()>& done) override;

    void advance(std::chrono::nanoseconds duration);
    // Every call of now() first advances by STEP (0: off), so loops that wait
    // for a deadline reach it without real waiting.
    void setAutoAdvance(std::chrono::nanoseconds step);
    // Total time slept through sleepFor().
    std::chrono::nanoseconds slept();

private:
    std::mutex mutex_;
    std::chrono::nanoseconds elapsed_{0};
    std::chrono::nanoseconds autoStep_{0};
    std::chrono::nanoseconds slept_{0};
    std::chrono::system_clock::time_point wallStart_;
};

}  // namespace platform
