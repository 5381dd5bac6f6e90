// Texts of the fields of a background activity schedule.
#include <cstdio>
#include <cstring>

#include "storage/decode/text_table.h"
#include "tidecore/decode_bga.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

constexpr const char* const kWeekDays[] = {"Sun", "Mon", "Tues", "Wed", "Thur", "Fri", "Sat"};
constexpr const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The texts of the set bits of MASK joined by ","; 0x2013 with DST unchanged
// when no bit of the table is set.
template <size_t N>
uint32_t maskText(char* dst, uint32_t mask, const char* const (&names)[N]) {
    if ((mask & ((1u << N) - 1)) == 0) return I2_RC_INVALID_SETTING_PARAMETERS;
    size_t length = 0;
    for (size_t bit = 0; bit < N; ++bit) {
        if ((mask & (1u << bit)) == 0) continue;
        if (length > 0) dst[length++] = ',';
        const size_t size = std::strlen(names[bit]);
        std::memcpy(dst + length, names[bit], size);
        length += size;
    }
    dst[length] = '\0';
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

int decod_getStringBgaSchSt(char* dst, uint32_t startTime) {
    return std::sprintf(dst, "%02u:%02u", startTime / 60, startTime % 60);
}

const char* decod_getStringBgaSchRec(uint32_t recurType) {
    static constexpr const char* const kRecur[] = {nullptr, "Daily", "Weekly", "Monthly"};
    return tableText(kRecur, recurType);
}

uint32_t decod_getStringBgaSchDay(char* dst, uint32_t mask) { return maskText(dst, mask, kWeekDays); }

uint32_t decod_getStringBgaSchMonth(char* dst, uint32_t mask) { return maskText(dst, mask, kMonths); }

const char* decod_getStringWeekDay(uint32_t day) { return tableText(kWeekDays, day); }

const char* decod_getStringWeekNo(uint32_t ordinal) {
    static constexpr const char* const kOrdinals[] = {"1st", "2nd", "3rd", "4th", "Last"};
    return tableText(kOrdinals, ordinal);
}

const char* decod_getStringBgaSchType(uint32_t type) {
    static constexpr const char* const kTypes[] = {"MediaPatrol", "RedundancyCheck",
                                                   "BatteryRecondition", "SpareCheck"};
    return tableText(kTypes, type);
}

}  // extern "C"
