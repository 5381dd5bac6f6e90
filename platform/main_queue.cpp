/*
 * Runs posted jobs on whichever thread pumps a Boost.Asio io_context, and records that thread's id
 * while it pumps. The work guard keeps an idle context from counting as finished, so run() and
 * runUntil() wait for jobs instead of returning.
 */
#include "platform/main_queue.h"

#include "platform/process/thread_id.h"

#include <boost/asio/post.hpp>

#include <unistd.h>

namespace platform {

// Marks the calling thread as the pumping one for the length of a pump call.
class MainQueue::PumpScope {
public:
    // The former id is put back at the end, so a job that pumps the queue again leaves the outer
    // pump marked.
    explicit PumpScope(MainQueue& q) : q_(q), previous_(q.pumping_.exchange(std::this_thread::get_id())) {}
    ~PumpScope() { q_.pumping_.store(previous_); }

private:
    MainQueue& q_;
    std::thread::id previous_;
};

MainQueue::MainQueue() : work_(boost::asio::make_work_guard(io_)) {}

MainQueue::~MainQueue() {
    work_.reset();
    io_.stop();
}

void MainQueue::post(std::function<void()> job) { boost::asio::post(io_, std::move(job)); }

std::size_t MainQueue::poll() {
    PumpScope scope(*this);
    if (io_.stopped()) io_.restart();
    return io_.poll();
}

void MainQueue::runUntil(const std::function<bool()>& done) {
    PumpScope scope(*this);
    if (io_.stopped()) io_.restart();
    while (!done()) {
        if (io_.run_one() == 0) io_.restart();  // stop() was called: keep pumping until DONE
    }
}

void MainQueue::run() {
    PumpScope scope(*this);
    // A stopped context runs nothing until restarted; this also clears a stop() made before run().
    if (io_.stopped()) io_.restart();
    io_.run();
}

void MainQueue::stop() { io_.stop(); }

MainQueue& mainQueue() {
    static MainQueue* queue = new MainQueue;
    return *queue;
}

bool MainQueue::isPumpingThread() const { return pumping_.load() == std::this_thread::get_id(); }

// On Linux the initial thread's id equals the process id.
bool isMainThread() { return currentThreadId() == ::getpid(); }

}  // namespace platform
