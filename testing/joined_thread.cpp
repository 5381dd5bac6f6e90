/*
 * joinable() turns false after the first join, so the destructor neither runs the stop callback
 * again nor joins twice.
 */
#include "testing/joined_thread.h"

#include <utility>

namespace testing_support {

JoinedThread::JoinedThread(std::function<void()> run, std::function<void()> stop)
    : stop_(std::move(stop)), thread_(std::move(run)) {}

JoinedThread::~JoinedThread() { join(); }

void JoinedThread::join() {
    if (!thread_.joinable()) return;
    if (stop_) stop_();
    thread_.join();
}

}  // namespace testing_support
