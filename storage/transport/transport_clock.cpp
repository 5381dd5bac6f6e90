#include "storage/transport/transport_clock.h"

#include <thread>

namespace tidecore {
namespace {

class SystemClock final : public TransportClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    void sleepFor(Duration duration) override { std::this_thread::sleep_for(duration); }
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Duration limit,
                 const std::function<bool()>& ready) override {
        return cv.wait_for(lock, limit, ready);
    }
};

std::mutex gClockMutex;
std::shared_ptr<TransportClock>& current() {
    static std::shared_ptr<TransportClock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace

std::shared_ptr<TransportClock> transportClock() {
    std::lock_guard lock(gClockMutex);
    return current();
}

void setTransportClock(std::shared_ptr<TransportClock> clock) {
    std::lock_guard lock(gClockMutex);
    current() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

}  // namespace tidecore
