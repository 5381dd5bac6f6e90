#include "storage/transport/time_stamp.h"

#include <cstdio>
#include <ctime>

namespace tidecore {

std::string localTimeStamp(platform::Clock& clock) {
    const std::time_t now = std::chrono::system_clock::to_time_t(clock.wallNow());
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) return "00/00/0000 00:00:00";
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace tidecore
