// The time texts of the job records, at the wall time of a clock.
#pragma once

#include "platform/time/clock.h"

#include <cstdint>

namespace tidecore::services {

// BGP_get_current_time at CLOCK's wall time.
uint32_t bgpTimeText(platform::Clock& clock, int32_t mode, char* out);

}  // namespace tidecore::services
