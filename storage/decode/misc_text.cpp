// Remaining texts and small converters.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "storage/decode/bytes.h"
#include "storage/decode/text_copy.h"
#include "storage/decode/text_list.h"
#include "storage/decode/text_table.h"
#include "tidecore/decode_bga.h"
#include "tidecore/decode_misc.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// Writes "N unit" or "N units" at DST, after a blank when JOINED; the
// singular for the counts SINGULAR_UP_TO allows. Returns the length written.
int counted(char* dst, uint32_t n, const char* unit, bool joined = false,
            uint32_t singularUpTo = 1) {
    return std::sprintf(dst, "%s%u %s%s", joined ? " " : "", n, unit, n > singularUpTo ? "s" : "");
}

// RAID 60 is coded as hexadecimal 0x60, so a decimal 60 does not match it and falls into the
// default case of the functions below.
constexpr uint32_t kRaid0 = 0, kRaid6 = 6, kRaid60 = 0x60;

}  // namespace

extern "C" {

uint32_t decod_locateNextSchedule(const void* list, uint32_t listLength, uint32_t after,
                                  const uint8_t** record) {
    return bgaschd_locateNextSchedule(list, listLength, after, record);
}

int decod_getStringPdVisibleToController(char* text, uint32_t index) {
    // 255 stands for all controllers. Other indexes count from zero while the text counts from
    // one, so 0 gives "Controller 1".
    if (index == 255) return copyText(text, "All Controllers");
    return std::sprintf(text, "Controller %u", index + 1);
}

// Reads the seconds at offset 308, so the record must reach 312 bytes. Leftover seconds are
// dropped: 7290 gives "2 hours 1 minute".
int decod_getStringPowerOnTime(char* text, const uint8_t* record) {
    const uint32_t seconds = readU32(record, 308);
    const uint32_t hours = seconds / 3600, minutes = seconds % 3600 / 60;
    // Below an hour the minutes are written even when zero, so the text is never empty: 59 seconds
    // give "0 minute", singular because only counts above one take an s.
    if (hours == 0) return counted(text, seconds / 60, "minute");
    int length = counted(text, hours, "hour");
    if (minutes != 0) length += counted(text + length, minutes, "minute", true);
    return length;
}

// From an hour up all three parts are written, zeros included, so 3600 gives "1 hour 0 minute 0
// second". Below that, zero seconds are left out after minutes, and 60 gives "1 minute".
int decod_getStringSecondTime(char* text, uint32_t seconds) {
    const uint32_t h = seconds / 3600, m = seconds % 3600 / 60, s = seconds % 60;
    if (seconds < 60) return counted(text, s, "second");
    int length = 0;
    if (seconds >= 3600) length = counted(text, h, "hour");
    // A length of zero means no hours were written, so the minutes start the text without a
    // leading blank.
    length += counted(text + length, m, "minute", length != 0);
    if (seconds >= 3600 || s != 0) length += counted(text + length, s, "second", true);
    return length;
}

const char* decod_getStringPowerSavingMode(uint32_t mode) {
    static const char* const texts[] = {"Full Power", "Park Head", "Low Rotation"};
    return tableText(texts, mode, "Spin Down");
}

uint32_t decod_getStringPowerSavingLevel(char* text, uint32_t level) {
    if (text == nullptr) return I2_RC_INVALID_PARAMETER;
    static const char* const texts[] = {"Disabled", "Idle", "Standby", "Stop"};
    std::strcpy(text, tableText(texts, level));
    return I2_RC_NO_ERROR;
}

uint32_t decod_getStringPowerSavingTime(char* text, uint32_t minutes) {
    if (text == nullptr) return I2_RC_INVALID_PARAMETER;
    // The largest accepted value, 1499, is 24 hours 59 minutes. Above it the caller gets both an
    // error code and a readable text, so the buffer is filled on this path too.
    if (minutes > 1499) {
        copyText(text, "Invalid");
        return I2_RC_INVALID_SETTING_PARAMETERS;
    }
    if (minutes == 0) {
        copyText(text, "Never");
    } else if (minutes < 60) {
        counted(text, minutes, "minute");
    } else {
        const int length = counted(text, minutes / 60, "hour");
        // Whole hours stand alone: 120 gives "2 hours" and 90 gives "1 hour 30 minutes".
        if (minutes % 60 != 0) counted(text + length, minutes % 60, "minute", true);
    }
    return I2_RC_NO_ERROR;
}

const char* decod_getStringLogDrvALUAAccessState(uint32_t state) {
    static const char* const texts[] = {"Active/Optimized", "Active/Non-optimized", "Standby",
                                        "Unavailable"};
    return tableText(texts, state, "N/A");
}

const char* decod_getStringLogDrvAccessState(uint32_t state) {
    static const char* const texts[] = {"Normal", "WriteOnly", "ReadOnly",
                                        "No Readable/Writeable", "Invisible"};
    return tableText(texts, state, "");
}

// The roles are independent bits, so several can be listed at once. A value of 5 adds "Source of
// clone" and "Source of snapshot".
int decod_getStringLogdrvAssnState(char* text, uint32_t bits) {
    static const char* const roles[] = {"Source of clone", "Destination of clone",
                                        "Source of snapshot", "Destination of snapshot"};
    TextList list;
    for (uint32_t i = 0; i < 4; ++i) {
        if (bits & (1u << i)) list.add(roles[i]);
    }
    return list.copyTo(text);
}

// Gives a single text, so the lowest set bit wins: 6 has bits 1 and 2 set and yields "Clone
// completed". Bits above 3 are ignored.
const char* decod_getStringLogdrvStorageServiceStatus(uint32_t bits) {
    static const char* const texts[] = {"Clone active", "Clone completed", "Clone failed",
                                        "Clone stopped"};
    for (uint32_t i = 0; i < 4; ++i) {
        if (bits & (1u << i)) return texts[i];
    }
    return "N/A";
}

const char* decod_getStringAssnHealth(uint32_t health) {
    static const char* const texts[] = {
        "Ok", "Disjoint, missing source", "Disjoint, missing destination",
        "Incoherent, missing destination info in source",
        "Incoherent, missing source info in destination"};
    return tableText(texts, health, "");
}

const char* decod_getStringAssnType(uint32_t type) {
    // The types count from 1, and the null entry at index 0 keeps each text at its own number.
    static const char* const texts[] = {nullptr, "clone", "snapshot"};
    return tableText(texts, type, "");
}

const char* decod_getFrontEndInterfaceType(uint32_t type) {
    static const char* const texts[] = {nullptr, "SCSI", "iSCSI", "Fibre Channel", "PCI-E", "SAS"};
    return tableText(texts, type, "");
}

// Appends to what text already holds, so the caller must pass a terminated string, empty or not.
// The result is the length of the whole string, not just of the part added.
int decod_getRAIDSupportLevel(char* text, uint32_t bits) {
    // The codes are bit numbers, not RAID levels, and the row order is the order of the output.
    // That is why bit 6, RAID5p, comes last. A value of 0x10002 adds RAID1 and RAID10.
    static constexpr CodedText levels[] = {{0, "RAID0"},   {1, "RAID1"},   {2, "RAID1E"},
                                          {3, "RAID5"},   {4, "RAID6"},   {15, "JBOD"},
                                          {16, "RAID10"}, {17, "RAID50"}, {18, "RAID51"},
                                          {19, "RAID55"}, {20, "RAID60"}, {6, "RAID5p"}};
    TextList list;
    for (const CodedText& level : levels) {
        if (bits & (1u << level.code)) list.add(level.text);
    }
    const size_t length = std::strlen(text);
    // With no known bit set the text stays as it was and its present length is returned.
    if (list.empty()) return static_cast<int>(length);
    return static_cast<int>(length) + list.copyTo(text + length);
}

int decod_isSupportRAID5p(uint32_t bits) { return (bits >> 6) & 1u; }

// Matches the whole name in any case and returns its position plus one, so "quick" is 1 and
// "forcesynced" is 4. An unknown name leaves value untouched.
uint32_t decod_getLogDrvInitType(const char* name, uint8_t* value) {
    static const char* const names[] = {"quick", "sync", "quick sync", "forcesynced"};
    if (name == nullptr || value == nullptr) return I2_RC_INVALID_PARAMETER;
    for (uint8_t i = 0; i < 4; ++i) {
        if (strcasecmp(name, names[i]) == 0) {
            *value = static_cast<uint8_t>(i + 1);
            return I2_RC_NO_ERROR;
        }
    }
    return I2_RC_INVALID_PARAMETER;
}

uint32_t decod_getNumberParityDrive(uint32_t level, uint32_t axles) {
    if (level == kRaid0) return 0;
    if (level == kRaid6 || level == kRaid60) return axles;
    return 1;
}

// Unrecognised levels are not rejected: anything but RAID 0, 6 and 60 reports one drive.
uint32_t decod_getTolerableNumDeadDrivesPerAxle(uint32_t level) {
    if (level == kRaid0) return 0;
    if (level == kRaid6 || level == kRaid60) return 2;
    return 1;
}

// Finds the largest binary unit that fits, testing from the top down. 5 * 2^30 bytes give 2^30,
// and anything under 2^20, zero included, gives 1024, so the result can be used as a divisor.
uint64_t decod_getBaseSize(uint64_t bytes) {
    for (const unsigned shift : {40u, 30u, 20u}) {
        if (bytes >= (uint64_t{1} << shift)) return uint64_t{1} << shift;
    }
    return 1024;
}

// The decimal counterpart: 1500000000 gives 1000000000, and 999999 gives 1000.
uint64_t decod_getBaseSize1000Based(uint64_t bytes) {
    for (const uint64_t unit : {1000000000000ull, 1000000000ull, 1000000ull}) {
        if (bytes >= unit) return unit;
    }
    return 1000;
}

// Returns 1 and keeps the record when its version, bytes 14 to 16, is the larger one. Otherwise it
// writes the given version into the record and returns 0, so repeated calls leave the highest
// version there.
int decod_lsFwLargeThan(uint8_t* record, uint8_t major, uint8_t minor, uint8_t build) {
    if (record == nullptr) return 0;
    const uint8_t given[3] = {major, minor, build};
    for (int i = 0; i < 3; ++i) {
        if (record[14 + i] > given[i]) return 1;
        // A smaller leading part settles the comparison. Without this stop, 2.3.9 against 2.4.0
        // would go on to compare 9 with 0 and come out larger.
        if (record[14 + i] < given[i]) break;
    }
    std::memcpy(record + 14, given, 3);
    return 0;
}

// Builds the result in two passes, one to measure and one to copy. The caller owns the returned
// string and must release it with free; the input is not changed.
char* decod_str_replace(const char* text, const char* old, const char* replacement) {
    // An empty search text would match everywhere without moving forward, so the counting loop
    // would never end.
    if (text == nullptr || old == nullptr || old[0] == '\0') return nullptr;
    if (replacement == nullptr) replacement = "";
    const size_t oldLength = std::strlen(old), newLength = std::strlen(replacement);
    size_t length = std::strlen(text);
    // Each search resumes behind the last hit, as the copy loop does, so both passes see the same
    // matches. For "aaa" with "aa" replaced by "b" there is one hit, the length is 3 - 2 + 1 = 2
    // and the result is "ba".
    for (const char* hit = std::strstr(text, old); hit; hit = std::strstr(hit + oldLength, old)) {
        length = length - oldLength + newLength;
    }
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy == nullptr) return nullptr;
    char* out = copy;
    for (const char* at = text;;) {
        const char* hit = std::strstr(at, old);
        const size_t kept = hit ? static_cast<size_t>(hit - at) : std::strlen(at);
        std::memcpy(out, at, kept);
        out += kept;
        // The rest after the last hit has been copied by now, so only the terminator is left to
        // write.
        if (hit == nullptr) break;
        std::memcpy(out, replacement, newLength);
        out += newLength;
        // Continuing in the source means inserted text is never searched, so a replacement that
        // contains the old text cannot loop.
        at = hit + oldLength;
    }
    *out = '\0';
    return copy;
}

// Reads the bytes with the most significant first: 0x01, 0x02 gives 258. With more than eight
// bytes the leading ones are shifted out and only the last eight count.
uint64_t decod_converByteToU64(const uint8_t* bytes, uint32_t count) {
    if (bytes == nullptr) return 0;
    uint64_t value = 0;
    for (uint32_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

}  // extern "C"
