/*
 * Turns the loop's queue into a repeating schedule: each call makes a timer that runs its tick on
 * the queue and then arms itself again. Ticks happen only while run() is running.
 */
#include "apps/bgpmain/main_loop.h"

#include <boost/asio/steady_timer.hpp>

#include <memory>

namespace {

struct RepeatingTimer : std::enable_shared_from_this<RepeatingTimer> {
    RepeatingTimer(boost::asio::io_context& context, std::chrono::milliseconds every, std::function<void()> what)
        : timer(context), interval(every), tick(std::move(what)) {}

    void arm() {
        timer.expires_after(interval);
        // The handler's shared pointer is what keeps the timer alive between ticks.
        timer.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            if (ec) return;
            self->tick();
            // Armed after the tick, so a slow tick delays the next one and never overlaps it.
            self->arm();
        });
    }

    boost::asio::steady_timer timer;
    std::chrono::milliseconds interval;
    std::function<void()> tick;
};

}  // namespace

BGPMain::RepeatingSchedule MainLoop::schedule() {
    return [this](std::chrono::milliseconds interval, std::function<void()> tick) {
        std::make_shared<RepeatingTimer>(queue_.context(), interval, std::move(tick))->arm();
    };
}

void MainLoop::run() { queue_.run(); }
