/*
 * Keeps a time that moves only by advance, advanceAndSettle or a released sleep. One mutex guards
 * all state, and one condition variable serves both sleepers and waiting tests, so each change
 * must notify all.
 */
#include "testing/stepped_clock.h"

#include <algorithm>

namespace testing_support {

std::chrono::steady_clock::time_point SteppedClock::now() {
    std::lock_guard lock(mutex_);
    return std::chrono::steady_clock::time_point{} + elapsed_;
}

std::chrono::system_clock::time_point SteppedClock::wallNow() {
    std::lock_guard lock(mutex_);
    // Wall time is the same elapsed time counted from the system epoch, so both clocks move
    // together.
    return std::chrono::system_clock::time_point{} + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed_);
}

void SteppedClock::sleepFor(std::chrono::nanoseconds duration) {
    std::unique_lock lock(mutex_);
    const auto wake = elapsed_ + duration;
    ++sleepers_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_ || elapsed_ >= wake; });
    // After release the time may lag behind wake and is moved up to it; after a longer advance it
    // must not go back.
    elapsed_ = std::max(elapsed_, wake);
    --sleepers_;
    ++wakes_;
    changed_.notify_all();
}

void SteppedClock::advance(std::chrono::nanoseconds duration) {
    std::lock_guard lock(mutex_);
    elapsed_ += duration;
    changed_.notify_all();
}

void SteppedClock::release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

bool SteppedClock::waitForSleepers(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return sleepers_ >= count; });
}

bool SteppedClock::advanceAndSettle(std::chrono::nanoseconds duration, std::size_t count) {
    std::unique_lock lock(mutex_);
    const auto woken = wakes_;
    elapsed_ += duration;
    changed_.notify_all();
    // A sleeper stays counted until it really runs, so the count alone could be met before any
    // pass has begun.
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return wakes_ > woken && sleepers_ >= count; });
}

}  // namespace testing_support
