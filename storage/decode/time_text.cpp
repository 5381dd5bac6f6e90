// Dates, times and periods as text.
#include <cstdio>
#include <ctime>
#include <limits>

#include "tidecore/result_codes.h"
#include "storage/decode/text_table.h"
#include "tidecore/decode_common.h"

using namespace tidecore::decode;

namespace {

using BreakDown = struct tm* (*)(const time_t*, struct tm*);

uint32_t timeText(char* dst, uint64_t seconds, BreakDown breakDown) {
    struct tm parts {};
    const bool fits = seconds <= static_cast<uint64_t>(std::numeric_limits<time_t>::max());
    const time_t value = static_cast<time_t>(seconds);
    // The broken-down year counts from 1900 in an int; a year that would not
    // fit an int once 1900 is added cannot be shown either.
    if (!fits || breakDown(&value, &parts) == nullptr ||
        parts.tm_year > std::numeric_limits<int>::max() - 1900) {
        std::sprintf(dst, "invalid time stamp (0x%x)", static_cast<uint32_t>(seconds));
        return I2_RC_INVALID_SETTING_FOR_TIME;
    }
    const int length = decod_getStringDate(dst, parts.tm_mon + 1, parts.tm_mday,
                                           parts.tm_year + 1900);
    std::sprintf(dst + length, " %02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

int decod_getStringDate(char* dst, int month, int day, int year) {
    static const char* const months[] = {nullptr, "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul",   "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month == 0 && day == 0) return std::sprintf(dst, "N/A");
    if (month < 1 || month > 12) return std::sprintf(dst, "Month(%d) %d, %04d", month, day, year);
    return std::sprintf(dst, "%s %d, %04d", tableText(months, month), day, year);
}

uint32_t decod_getStringTime(char* dst, uint64_t seconds) {
    return timeText(dst, seconds, gmtime_r);
}

uint32_t decod_getStringLocalTime(char* dst, uint64_t seconds) {
    return timeText(dst, seconds, localtime_r);
}

int decod_getStringTimePeriod(char* dst, uint32_t seconds) {
    const uint32_t parts[] = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    static const char* const units[] = {"hr", "min", "sec"};
    int length = 0;
    for (int i = 0; i < 3; ++i) {
        if (parts[i] == 0) continue;
        length += std::sprintf(dst + length, "%s%u %s", length ? " " : "", parts[i], units[i]);
    }
    if (length == 0) length = std::sprintf(dst, "0 sec");
    return length;
}

int decod_getStringTimePeriod2(char* dst, uint32_t seconds) {
    return std::sprintf(dst, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // extern "C"
