// Texts of dates, times, periods, addresses, identifiers and enumerations.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tidecore/decode_common.h"
#include "tidecore/result_codes.h"

namespace {

// Checks the texts written for dates, times, addresses, versions and enumerated values against
// exact strings. Some functions fill a buffer of the caller and return its length or a result
// code, others return a pointer to text, and the tests compare both kinds. Where a function may
// leave the buffer alone, the test first puts a known word in it. Pointers into storage that a
// later call reuses are read before that call.
TEST(DateTimeText, Table) {
    struct Case {
        const char* name;
        std::string text;
        const char* expected;
    };
    // The lambdas below share this buffer and return copies, since the table is filled completely
    // before the first comparison.
    char buffer[64];
    // The arguments are month, day and year, with months from 1. A month out of range is written
    // as a number, as in "Month(13)". "N/A" needs month and day both zero, since month 0 with day
    // 4 still prints.
    auto date = [&](int m, int d, int y) {
        const int length = decod_getStringDate(buffer, m, d, y);
        EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)));
        return std::string(buffer);
    };
    // Parts that are zero are left out: 7260 = 2 x 3600 + 60 gives "2 hr 1 min". Zero itself still
    // prints "0 sec".
    auto period = [&](uint32_t s) {
        decod_getStringTimePeriod(buffer, s);
        return std::string(buffer);
    };
    // Hours are not carried over into days: 360000 / 3600 gives 100 hours.
    auto period2 = [&](uint32_t s) {
        decod_getStringTimePeriod2(buffer, s);
        return std::string(buffer);
    };
    // The date and time are in UTC, so the result does not depend on the zone of the host.
    auto utc = [&](uint64_t s) {
        EXPECT_EQ(decod_getStringTime(buffer, s), I2_RC_NO_ERROR);
        return std::string(buffer);
    };
    const Case cases[] = {
        {"date", date(1, 5, 2024), "Jan 5, 2024"},
        {"date December", date(12, 31, 1999), "Dec 31, 1999"},
        {"date short year", date(3, 1, 99), "Mar 1, 0099"},
        {"date bad month", date(13, 2, 2020), "Month(13) 2, 2020"},
        {"date month 0 only", date(0, 4, 2020), "Month(0) 4, 2020"},
        {"date unset", date(0, 0, 2020), "N/A"},
        {"time epoch", utc(0), "Jan 1, 1970 00:00:00"},
        {"time", utc(1709210096), "Feb 29, 2024 12:34:56"},
        {"time beyond 32 bits", utc(4102444800ull), "Jan 1, 2100 00:00:00"},
        {"period zero", period(0), "0 sec"},
        {"period 59", period(59), "59 sec"},
        {"period 3600", period(3600), "1 hr"},
        {"period 3661", period(3661), "1 hr 1 min 1 sec"},
        {"period 7260", period(7260), "2 hr 1 min"},
        {"period2", period2(3661), "1:01:01"},
        {"period2 long", period2(360000), "100:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

TEST(DateTimeText, UnconvertibleTimeIsReportedWithItsLowBits) {
    struct Case {
        const char* name;
        // The first value does not fit a signed 64-bit time_t. The others lie around the limits of
        // int: struct tm counts years from 1900 in an int, so a breakdown can succeed while adding
        // 1900 to its year would overflow. The last year that can be shown is 2147483647.
        uint64_t seconds;
        uint32_t result;
        const char* text;
    } cases[] = {
        {"beyond time_t", 0xFFFFFFFF12345678ull, I2_RC_INVALID_SETTING_FOR_TIME,
         "invalid time stamp (0x12345678)"},
        {"year beyond the host's breakdown", 67768036191676800ull,
         I2_RC_INVALID_SETTING_FOR_TIME, "invalid time stamp (0x7c54a980)"},
        {"year that overflows an int once 1900 is added", 67768036191676799ull,
         I2_RC_INVALID_SETTING_FOR_TIME, "invalid time stamp (0x7c54a97f)"},
        {"last second of the largest year shown", 67767976233532799ull, I2_RC_NO_ERROR,
         "Dec 31, 2147483647 23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        EXPECT_EQ(decod_getStringTime(buffer, c.seconds), c.result);
        // A failed call still writes text, holding the low 32 bits of the input:
        // 0xFFFFFFFF12345678 is shown as 0x12345678.
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST(DateTimeText, LocalTimeFollowsTheHostZone) {
    // In a POSIX TZ string the offset is what is added to local time to get UTC, so "UTC-2" lies
    // two hours ahead and the epoch reads 02:00:00.
    setenv("TZ", "UTC-2", 1);
    // Makes the C library take up the changed variable before the conversion.
    tzset();
    char buffer[64];
    EXPECT_EQ(decod_getStringLocalTime(buffer, 0), I2_RC_NO_ERROR);
    EXPECT_STREQ(buffer, "Jan 1, 1970 02:00:00");
}

TEST(AddressText, Table) {
    const uint8_t v4[16] = {192, 168, 1, 20};
    // An IPv4 address in IPv6-mapped form. Type 6 prints its last four bytes as a dotted address.
    const uint8_t v6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 0, 0, 1};
    const uint8_t mac[6] = {0x00, 0x1A, 0x2b, 0xC3, 0xD4, 0xFF};
    const uint8_t wwn[8] = {0x20, 0x00, 0x00, 0x01, 0x55, 0xAB, 0xcd, 0x0f};
    char text[64];
    EXPECT_EQ(decod_getStringIPAddress(text, 4, v4), I2_RC_NO_ERROR);
    EXPECT_STREQ(text, "192.168.1.20");
    EXPECT_EQ(decod_getStringIPAddress(text, 6, v6), I2_RC_NO_ERROR);
    EXPECT_STREQ(text, "10.0.0.1");
    // An unknown address type must return its error without touching the buffer.
    std::strcpy(text, "kept");
    EXPECT_EQ(decod_getStringIPAddress(text, 5, v4), I2_RC_INVALID_IP_ADDRESS_TYPE);
    EXPECT_STREQ(text, "kept");
    // Returned lengths leave out the terminator: six pairs of digits and five colons make 17. MAC
    // digits are upper case, while the WWN texts are lower case.
    EXPECT_EQ(decod_getStringMACAddress(text, mac), 17);
    EXPECT_STREQ(text, "00:1A:2B:C3:D4:FF");
    // Sixteen digits and three dashes make 19; the second form drops the dashes.
    EXPECT_EQ(decod_getStringWWN(text, wwn), 19);
    EXPECT_STREQ(text, "2000-0001-55ab-cd0f");
    EXPECT_EQ(decod_getStringWWN1(text, wwn), 16);
    EXPECT_STREQ(text, "2000000155abcd0f");
}

TEST(FixedWidthText, TrimsBlanksAndStopsAtNul) {
    struct Case {
        const char* field;
        // The field is limited by this width and need not be terminated. Blanks are cut at both
        // ends, but those inside the text stay.
        uint32_t width;
        const char* expected;
    } cases[] = {
        {"  ST4000  NM   ", 15, "ST4000  NM"},
        {"        ", 8, ""},
        {"AB\0CD   ", 8, "AB"},
        {"ABCDEFGH", 8, "ABCDEFGH"},  // full width, no terminator in the field
        {"  X", 3, "X"},
    };
    for (const Case& c : cases) {
        char text[32];
        // The fill makes a missing terminator visible, above all for the eight-character field,
        // whose output needs nine bytes.
        std::memset(text, '#', sizeof text);
        EXPECT_EQ(decod_getStringSATAFRUInfo(text, reinterpret_cast<const uint8_t*>(c.field),
                                             c.width),
                  static_cast<int>(std::strlen(c.expected)));
        EXPECT_STREQ(text, c.expected);
    }
    char text[32];
    // No width is passed here. The text ends at the first NUL, so "XYZ" is not read, and the
    // blanks around "1.2" are removed.
    const char custRev[] = "  1.2 \0\0XYZ";
    EXPECT_EQ(decod_getStringCustRev(text, reinterpret_cast<const uint8_t*>(custRev)), 3);
    EXPECT_STREQ(text, "1.2");
}

TEST(SmallTexts, Table) {
    char text[64];
    // The third number is padded to four digits and the fourth to two. The new format prints the
    // same arguments with these two swapped.
    decod_getStringFwRevision(text, 1, 2, 345, 6);
    EXPECT_STREQ(text, "1.02.0345.06");
    decod_getStringFwRevisionNewFormat(text, 1, 2, 345, 6);
    EXPECT_STREQ(text, "1.02.06.0345");
    decod_getStringSwRevision(text, 10, 3, 7, 12);
    EXPECT_STREQ(text, "10.03.07.0012");
    std::strcpy(text, "kept");
    // An unknown interface returns length 0 and leaves the old text in place.
    EXPECT_EQ(decod_getStringSubsysInterface(text, 2), 0);
    EXPECT_STREQ(text, "kept");
    decod_getStringSubsysInterface(text, 1);
    EXPECT_STREQ(text, "USB");
    decod_getStringSubsysInterConnectType(text);
    EXPECT_STREQ(text, "unsupported");

    // The rows keep bare pointers and are compared only after the last call, so texts built in a
    // shared buffer cannot be listed here. They are checked one by one below the loop.
    struct Case {
        const char* actual;
        const char* expected;
    } cases[] = {
        {decod_getStringNotApplicable(), "N/A"},
        {decod_getStringNotSupported(), "Not Supported"},
        {decod_getStringOpStatus(0x0002), "OK"},
        {decod_getStringOpStatus(0x0011), "Completed"},
        {decod_getStringOpStatus(0x800F), "No Parity Cache"},
        {decod_getStringOpStatus(0x8010), "Unknown"},
        {decod_getStringOpStatus(0x8037), "Partial Synchoing"},
        {decod_getStringOpStatus(0x809A), "Shutdown"},
        {decod_getStringOpStatus(0xFFFF), "Unknown"},
        {decod_getStringOpStatus(0x0012), "Unknown"},
        {decod_getStringUserPrivilege(4), "Super"},
        {decod_getStringUserPrivilege(5), "Unknown"},
        {decod_getStringDaemonStatus(2), "Stopped"},
        {decod_getStringDaemonStatus(7), "Error"},
        {decod_getStringDaemonStartupType(1), "Automatic"},
        {decod_getStringDaemonStartupType(3), "Unknown"},
        {decod_getStringImportError(4), "File format is not recongnizable"},
        {decod_getStringImportError(6), "Unknown"},
        {decod_getStringImportType(0), "Unknown"},
        {decod_getStringImportType(2), "Event Customization"},
        {decod_getStringImportType(3), "Unknown"},
        {decod_getStringFeatureEnable(0), "Disabled"},
        {decod_getStringFeatureSupport(7), "Yes"},
        {decod_getStringFeatureOn(0), "Off"},
        {decod_getStringFeaturePort(4), "Port4"},
        {decod_getStringFeaturePort(9), "none"},
        {decod_getStringSlavePort(0), "none"},
        {decod_getStringSlavePort(32), "none"},
        {decod_getStringFeatureLag(8), "Trunk4"},
        {decod_getStringFeatureLag(0), "none"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.actual, c.expected);
    // One module buffer: each text is read before the next call.
    EXPECT_STREQ(decod_getStringSlavePort(1), "Port1");
    // The ports form a bit mask: 0xD has bits 0, 2 and 3, so ports 1, 3 and 4 are listed.
    EXPECT_STREQ(decod_getStringSlavePort(0xD), "Port1,Port3,Port4");
    // Only the lowest four bits have ports, so bit 4 of 31 adds nothing.
    EXPECT_STREQ(decod_getStringSlavePort(31), "Port1,Port2,Port3,Port4");
    // A trunk is named by a single bit, 8 being "Trunk4". Values such as 3 and 9, with two bits
    // set, give a null pointer that callers must check before printing.
    EXPECT_EQ(decod_getStringFeatureLag(3), nullptr);
    EXPECT_EQ(decod_getStringFeatureLag(9), nullptr);
}

TEST(SmallTexts, LongestTextsFitTheRoomTheHeaderNames) {
    constexpr size_t kRoom = 44;
    // Larger than the limit being tested, so that a text somewhat too long fails the comparison
    // instead of overrunning the array.
    char text[128];
    struct Case {
        const char* name;
        int length;
    } cases[] = {
        {"date of extreme ints", decod_getStringDate(text, INT_MIN, INT_MIN, INT_MIN)},
        {"firmware revision", decod_getStringFwRevision(text, UINT32_MAX, UINT32_MAX, UINT32_MAX,
                                                        UINT32_MAX)},
        {"new firmware revision",
         decod_getStringFwRevisionNewFormat(text, UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX)},
        {"software revision", decod_getStringSwRevision(text, UINT32_MAX, UINT32_MAX, UINT32_MAX,
                                                        UINT32_MAX)},
    };
    // The length must stay below the room to leave a byte for the terminator. Four 10-digit
    // numbers with three dots make 43 characters, and the extreme date, "Month(-2147483648)
    // -2147483648, -2147483648", has 43 as well.
    for (const Case& c : cases) EXPECT_LT(static_cast<size_t>(c.length), kRoom) << c.name;
}

TEST(CompareNoCase, Table) {
    struct Case {
        const char* a;
        const char* b;
        // The result is exactly -1, 0 or 1, not just a sign. A text that is the start of the other
        // sorts first. "B" against "a" gives 1 only because case is folded, since 'B' comes before
        // 'a' in ASCII.
        int expected;
    } cases[] = {{"abc", "ABC", 0}, {"ab", "ABC", -1}, {"abd", "ABC", 1},
                 {"", "", 0},       {"B", "a", 1},     {"a", "", 1}};
    for (const Case& c : cases) EXPECT_EQ(decod_stringCompareNoCase(c.a, c.b), c.expected);
}

}  // namespace
