// A transport clock for tests: time moves only when something sleeps or a
// test advances it, and every sleep is recorded instead of slept.
#pragma once

#include <mutex>
#include <vector>

#include "storage/transport/transport_clock.h"

namespace testing_support {

class ManualClock : public tidecore::TransportClock {
public:
    TimePoint now() override;
    void sleepFor(Duration duration) override;
    // Returns at once when READY holds. Otherwise, with expireWaits set, the
    // clock moves past LIMIT and READY() is returned; without it the wait
    // lasts until READY holds (the thread that makes it true is real).
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration limit,
                 const std::function<bool()>& ready) override;

    void advance(Duration duration);
    void setExpireWaits(bool expire);
    std::vector<Duration> sleeps() const;
    std::vector<Duration> waits() const;  // the limits of waits that had to wait

private:
    mutable std::mutex mutex_;
    Duration elapsed_{0};
    bool expireWaits_ = false;
    std::vector<Duration> sleeps_;
    std::vector<Duration> waits_;
};

// Installs a ManualClock as the transport clock for its scope.
class ScopedManualClock {
public:
    ScopedManualClock();
    ~ScopedManualClock();
    ManualClock& operator*() { return *clock_; }
    ManualClock* operator->() { return clock_.get(); }

private:
    std::shared_ptr<ManualClock> clock_;
};

}  // namespace testing_support
