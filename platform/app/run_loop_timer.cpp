#include "platform/app/run_loop_timer.h"

#include <algorithm>

namespace platform {

RunLoopTimers::RunLoopTimers(MainQueue& queue, Clock& clock) : queue_(queue), clock_(clock) {}

RunLoopTimers::~RunLoopTimers() { stop(); }

RunLoopTimers::TimerId RunLoopTimers::scheduledTimer(std::chrono::milliseconds interval,
                                                     std::function<void()> action) {
    interval = std::max(interval, std::chrono::milliseconds(1));
    timers_.push_back({interval, std::move(action), clock_.now() + interval});
    if (started_) arm();
    return timers_.size() - 1;
}

void RunLoopTimers::invalidate(TimerId id) {
    if (id < timers_.size()) timers_[id].valid = false;
}

bool RunLoopTimers::isValid(TimerId id) const { return id < timers_.size() && timers_[id].valid; }

std::size_t RunLoopTimers::fireCount(TimerId id) const { return id < timers_.size() ? timers_[id].fired : 0; }

std::size_t RunLoopTimers::fireDueTimers() {
    std::size_t ran = 0;
    // An action may schedule more timers: walk by index.
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        if (!timers_[i].valid || clock_.now() < timers_[i].next) continue;
        ++timers_[i].fired;
        ++ran;
        // A copy: the action may add timers and so move the vector.
        std::function<void()> action = timers_[i].action;
        action();
        // Missed firings are dropped: the next one is the first point of the
        // grid after the time the tick ended.
        Timer& timer = timers_[i];
        const auto now = clock_.now();
        if (timer.next <= now) {
            const auto behind = (now - timer.next) / timer.interval + 1;
            timer.next += timer.interval * behind;
        }
    }
    return ran;
}

void RunLoopTimers::start() {
    started_ = true;
    arm();
}

void RunLoopTimers::stop() {
    started_ = false;
    if (wake_) wake_->cancel();
    wake_.reset();
}

void RunLoopTimers::arm() {
    auto due = std::chrono::steady_clock::time_point::max();
    for (const Timer& timer : timers_)
        if (timer.valid) due = std::min(due, timer.next);
    if (!wake_) wake_ = std::make_unique<boost::asio::steady_timer>(queue_.context());
    wake_->cancel();
    if (due == std::chrono::steady_clock::time_point::max()) return;
    const auto wait = std::max(due - clock_.now(), std::chrono::steady_clock::duration::zero());
    wake_->expires_after(wait);
    wake_->async_wait([this](const boost::system::error_code& error) {
        if (error || !started_) return;
        fireDueTimers();
        arm();
    });
}

}  // namespace platform
