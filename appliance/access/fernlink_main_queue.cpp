#include "fernlink/fernlink_main_queue.h"

namespace fernlink {

platform::MainQueue& mainQueue() {
    // Never destroyed: transfers that finish while the process ends may still post to it.
    static platform::MainQueue* queue = new platform::MainQueue;
    return *queue;
}

}  // namespace fernlink
