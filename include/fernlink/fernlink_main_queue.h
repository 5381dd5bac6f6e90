// The process's main queue, shared by Fernlink and the program that pumps it.
// Fernlink posts replies and reports there; a program's loop (or a test)
// pumps it with run(), runUntil() or poll() on its main thread.
#pragma once

#include "fernlink/fernlink_export.h"

namespace platform {
class MainQueue;  // platform/main_queue.h of the project's platform library
}

namespace fernlink {

// The one main queue of the process (platform::mainQueue()), created on first
// use and never destroyed.
FERNLINK_API platform::MainQueue& mainQueue();

}  // namespace fernlink
