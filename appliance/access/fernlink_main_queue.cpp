#include "fernlink/fernlink_main_queue.h"
#include "platform/main_queue.h"

namespace fernlink {

platform::MainQueue& mainQueue() { return platform::mainQueue(); }

}  // namespace fernlink
