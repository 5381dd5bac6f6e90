/*
 * Keeps one elapsed time behind a mutex and derives both the steady and the wall reading from it,
 * so the two move in step from their epochs. Sleepers and waitForSleeper callers share one
 * condition variable, so sleepFor, advance and open wake all waiters and each checks its own
 * condition again.
 */
#include "testing/gated_clock.h"

namespace testing_support {

std::chrono::steady_clock::time_point GatedClock::now() {
    std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::time_point{} + elapsed_;
}

std::chrono::system_clock::time_point GatedClock::wallNow() {
    std::lock_guard lock(mutex_);
    return std::chrono::system_clock::time_point{} +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed_);
}

void GatedClock::sleepFor(std::chrono::nanoseconds duration) {
    std::unique_lock lock(mutex_);
    const auto end = elapsed_ + duration;
    ++sleepers_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_ || elapsed_ >= end; });
    // Still short of the end means the gate was opened: a 30s sleep begun at 10s and freed at 25s
    // moves the time to 40s.
    if (elapsed_ < end) elapsed_ = end;
    --sleepers_;
}

void GatedClock::advance(std::chrono::nanoseconds duration) {
    std::lock_guard lock(mutex_);
    elapsed_ += duration;
    changed_.notify_all();
}

void GatedClock::open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
}

bool GatedClock::waitForSleeper(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return sleepers_ > 0; });
}

std::chrono::nanoseconds GatedClock::elapsed() {
    std::lock_guard lock(mutex_);
    return elapsed_;
}

}  // namespace testing_support
