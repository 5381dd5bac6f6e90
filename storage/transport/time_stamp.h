// The local time stamp that starts every log and trace line of the library.
#pragma once

#include <string>

#include "platform/time/clock.h"

namespace tidecore {

// "MM/DD/YYYY hh:mm:ss" in local time, or "00/00/0000 00:00:00" when the
// local time is not available.
std::string localTimeStamp(platform::Clock& clock = platform::systemClock());

}  // namespace tidecore
