// The bounded wait of the library's synchronous requests, which tests
// replace through UrlSession::setTimedWait().
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace fernlink {

// Waits on CV (LOCK held) until DONE() holds or LIMIT passes, through the
// wait that UrlSession::setTimedWait() set (the real one by default);
// returns DONE().
bool waitForReply(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::chrono::nanoseconds limit,
                  const std::function<bool()>& done);

}  // namespace fernlink
