#include "storage/transport/transport_clock.h"

#include <atomic>

namespace tidecore {
namespace {
std::atomic<platform::Clock*> gClock{nullptr};
}  // namespace

platform::Clock& transportClock() {
    platform::Clock* clock = gClock.load();
    return clock ? *clock : platform::systemClock();
}

void setTransportClock(platform::Clock* clock) { gClock = clock; }

}  // namespace tidecore
