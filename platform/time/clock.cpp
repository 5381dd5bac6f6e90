/*
 * Supplies the two clocks behind the Clock interface: one passes calls on to the standard library,
 * the other keeps time as a number that callers move. ManualClock derives both its steady and its
 * wall reading from the same elapsed time, so the two move together. Its mutex guards that state
 * and is held just for the length of one short method.
 */
#include "platform/time/clock.h"

#include <thread>

namespace platform {
namespace {

class SystemClock final : public Clock {
public:
    std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
    std::chrono::system_clock::time_point wallNow() override { return std::chrono::system_clock::now(); }
    void sleepFor(std::chrono::nanoseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

// The predicate form of wait_for checks DONE again after every wake-up, so a spurious one does not
// end the wait early.
bool Clock::waitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::chrono::nanoseconds duration,
                    const std::function<bool()>& done) {
    return cv.wait_for(lock, duration, done);
}

Clock& systemClock() {
    // Built at the first call, with initialization that the language makes thread-safe.
    static SystemClock clock;
    return clock;
}

ManualClock::ManualClock(std::chrono::system_clock::time_point wallStart) : wallStart_(wallStart) {}

std::chrono::steady_clock::time_point ManualClock::now() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The step is added before the reading: with a step of 10 ms the first two calls give 10 ms
    // and 20 ms. It moves wallNow() too, but does not count as slept.
    elapsed_ += autoStep_;
    return std::chrono::steady_clock::time_point{} + elapsed_;
}

std::chrono::system_clock::time_point ManualClock::wallNow() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The cast is needed because the system clock's unit may be coarser than a nanosecond; the
    // remainder is cut off.
    return wallStart_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed_);
}

void ManualClock::sleepFor(std::chrono::nanoseconds duration) {
    std::lock_guard<std::mutex> lock(mutex_);
    elapsed_ += duration;
    slept_ += duration;
}

bool ManualClock::waitFor(std::condition_variable&, std::unique_lock<std::mutex>&, std::chrono::nanoseconds duration,
                          const std::function<bool()>& done) {
    // DONE runs without mutex_ held, so it may read this clock itself. Holding mutex_ across this
    // method would deadlock in sleepFor. The caller's lock is not released here, unlike in a real
    // wait.
    if (done()) return true;
    sleepFor(duration);
    return done();
}

void ManualClock::advance(std::chrono::nanoseconds duration) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Unlike sleepFor, this leaves slept_ alone, so a test can move time without disturbing the
    // total it checks.
    elapsed_ += duration;
}

void ManualClock::setAutoAdvance(std::chrono::nanoseconds step) {
    std::lock_guard<std::mutex> lock(mutex_);
    autoStep_ = step;
}

std::chrono::nanoseconds ManualClock::slept() {
    std::lock_guard<std::mutex> lock(mutex_);
    return slept_;
}

}  // namespace platform
