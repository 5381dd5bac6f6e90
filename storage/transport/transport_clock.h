// The clock behind every timed wait of the transport and the communication
// lines (busy retries, the wait for the first discovery), so tests can hand in
// a platform::ManualClock and never sleep.
#pragma once

#include "platform/time/clock.h"

namespace tidecore {

// The clock in use: the system's unless one was set.
platform::Clock& transportClock();
// Sets the clock (it must outlive its use); null goes back to the system's.
void setTransportClock(platform::Clock* clock);

}  // namespace tidecore
