/*
 * Replaces real time with a counter that sleepFor, advance and expired waits add to, and records
 * the requested durations for the test to read. ScopedManualClock passes such a clock to the
 * transport, and nullptr when its scope ends.
 */
#include "testing/manual_clock.h"

namespace testing_support {

ManualClock::TimePoint ManualClock::now() {
    std::lock_guard lock(mutex_);
    return TimePoint(elapsed_);
}

void ManualClock::sleepFor(Duration duration) {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(duration);
    elapsed_ += duration;
}

bool ManualClock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration limit,
                          const std::function<bool()>& ready) {
    if (ready()) return true;
    bool expire;
    {
        // The clock's own mutex is released before cv.wait; otherwise another thread calling now
        // or advance would block for as long as the wait lasts.
        std::lock_guard own(mutex_);
        waits_.push_back(limit);
        expire = expireWaits_;
        if (expire) elapsed_ += limit;
    }
    // An expired wait of 5s has added 5s to the counter and taken no real time.
    if (expire) return ready();
    cv.wait(lock, ready);
    return true;
}

void ManualClock::advance(Duration duration) {
    std::lock_guard lock(mutex_);
    elapsed_ += duration;
}

void ManualClock::setExpireWaits(bool expire) {
    std::lock_guard lock(mutex_);
    expireWaits_ = expire;
}

std::vector<ManualClock::Duration> ManualClock::sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

std::vector<ManualClock::Duration> ManualClock::waits() const {
    std::lock_guard lock(mutex_);
    return waits_;
}

ScopedManualClock::ScopedManualClock() : clock_(std::make_shared<ManualClock>()) {
    tidecore::setTransportClock(clock_);
}

ScopedManualClock::~ScopedManualClock() { tidecore::setTransportClock(nullptr); }

}  // namespace testing_support
