// The session manager's clock, for tests that move time by hand.
#pragma once

#include "tidecore/i2_layer.h"

#include "platform/time/clock.h"

namespace tidecore::services {

// The clock whose wall time stamps and ages MANAGER's sessions (the system
// clock until this is called). CLOCK must outlive the manager's use of it.
void setSessionManagerClock(SessionManager* manager, platform::Clock& clock);

}  // namespace tidecore::services
