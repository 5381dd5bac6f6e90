// The clock and sleeper behind every timed wait of the transport and the
// communication lines (busy retries, the wait for the first discovery), so
// tests can run them without sleeping.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tidecore {

class TransportClock {
public:
    using Duration = std::chrono::milliseconds;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~TransportClock() = default;
    virtual TimePoint now() = 0;
    virtual void sleepFor(Duration duration) = 0;
    // Waits on CV, LOCK held, until READY holds or LIMIT has passed on this
    // clock; returns READY().
    virtual bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration limit,
                         const std::function<bool()>& ready) = 0;
};

// The clock in use (the system's unless one was set).
std::shared_ptr<TransportClock> transportClock();
// Sets the clock; null goes back to the system's.
void setTransportClock(std::shared_ptr<TransportClock> clock);

}  // namespace tidecore
