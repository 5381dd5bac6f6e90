// The background work queue: jobs that may block (a download, a request)
// run each on a thread of their own, so one that waits never holds up another.
#pragma once

#include <functional>

namespace platform {

// Runs JOB on a background thread and returns at once. Any thread.
void runInBackground(std::function<void()> job);

}  // namespace platform
