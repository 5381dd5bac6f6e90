// Repeating timers of a run loop, as a program's main thread serves them.
//
// A timer fires every INTERVAL on the loop's clock, the first time one
// INTERVAL after it was scheduled. Firings that fall due while the loop is
// busy (a long tick, a blocking call) are not queued: the timer fires once
// when the loop is free again and keeps its schedule, its next firing being
// the next point of its original grid that lies ahead.
//
//   platform::RunLoopTimers timers(platform::mainQueue());
//   timers.start();  // fires them on the queue's thread as they fall due
//   timers.scheduledTimer(std::chrono::seconds(30), [&] { tick(); });
//
// Tests hand in a manual or stepped clock, leave start() out and call
// fireDueTimers() after moving the clock on.
#pragma once

#include "platform/main_queue.h"
#include "platform/time/clock.h"

#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class RunLoopTimers {
public:
    using TimerId = std::size_t;

    explicit RunLoopTimers(MainQueue& queue = mainQueue(), Clock& clock = systemClock());
    ~RunLoopTimers();
    RunLoopTimers(const RunLoopTimers&) = delete;
    RunLoopTimers& operator=(const RunLoopTimers&) = delete;

    // A repeating timer that runs ACTION on the loop's thread every INTERVAL
    // (at least one millisecond). Call from the loop's thread.
    TimerId scheduledTimer(std::chrono::milliseconds interval, std::function<void()> action);
    // The timer fires no more.
    void invalidate(TimerId id);
    bool isValid(TimerId id) const;

    // Runs, in the order they were scheduled, every valid timer whose firing
    // is due on the clock, once each; returns how many ran.
    std::size_t fireDueTimers();
    // How many times TIMER has fired so far.
    std::size_t fireCount(TimerId id) const;

    // From now on the loop fires the timers as they fall due (on a real
    // clock); stop() or the destructor ends that.
    void start();
    void stop();

private:
    struct Timer {
        std::chrono::milliseconds interval;
        std::function<void()> action;
        std::chrono::steady_clock::time_point next;
        std::size_t fired = 0;
        bool valid = true;
    };
    void arm();

    MainQueue& queue_;
    Clock& clock_;
    std::vector<Timer> timers_;
    std::unique_ptr<boost::asio::steady_timer> wake_;
    bool started_ = false;
};

}  // namespace platform
