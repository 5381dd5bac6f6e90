#include "platform/work_queue.h"

#include <thread>

namespace platform {

void runInBackground(std::function<void()> job) {
    // Not joined: a job may outlive its caller, as work on the platform's
    // global queue does.
    std::thread(std::move(job)).detach();
}

}  // namespace platform
