// Address, date and time texts parsed back.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tidecore/decode_common.h"
#include "tidecore/result_codes.h"

namespace {

// Feeds address, date and time texts to the parsers and checks the result code together with what
// is left in the output arguments. A table holds the texts, and a loop calls the parser on one row
// at a time, with SCOPED_TRACE naming the text when a check fails. The address, date and time
// outputs start from values that no successful row expects, so a parser that writes too early or
// not at all shows up. The tests share no state, so their order does not matter.
TEST(IpAddressParse, Table) {
    struct Case {
        const char* text;
        uint32_t type;
        uint32_t result;
        // Failing rows leave this empty, because the loop compares their output with the fill
        // value instead.
        std::array<uint8_t, 4> bytes;
    } cases[] = {
        {"192.168.1.20", 4, I2_RC_NO_ERROR, {192, 168, 1, 20}},
        {"1.2.3.4", 4, I2_RC_NO_ERROR, {1, 2, 3, 4}},
        {"010.0.0.1", 4, I2_RC_NO_ERROR, {10, 0, 0, 1}},
        {"0.0.0.0", 4, I2_RC_IP_ADDRESS_ALL_ZERO, {0, 0, 0, 0}},
        {"256.1.1.1", 4, I2_RC_INVALID_IP_ADDRESS, {}},
        {"1.2.3", 4, I2_RC_INVALID_IP_ADDRESS, {}},
        {"1.2.3.4.5", 4, I2_RC_INVALID_IP_ADDRESS, {}},
        {"1..2.3", 4, I2_RC_INVALID_IP_ADDRESS, {}},
        {"1.2.3.", 4, I2_RC_INVALID_IP_ADDRESS, {}},
        {"1.2.3.x", 4, I2_RC_INVALID_IP_ADDRESS, {}},
        {"1.2.3.-4", 4, I2_RC_INVALID_IP_ADDRESS, {}},
        {"111.222.111.2222", 4, I2_RC_INVALID_IP_ADDRESS, {}},  // 16 characters
        {"1.2.3.4", 6, I2_RC_NOT_IMPLEMENTED, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The nines reveal a partial write: "1.2.3.x" has three good parts before the bad one, yet
        // the buffer must still hold 9, 9, 9, 9.
        std::array<uint8_t, 4> bytes{9, 9, 9, 9};
        EXPECT_EQ(decod_retrieveIPAddress(c.text, c.type, bytes.data()), c.result);
        // The validator has no output but must agree with the parser on the code, including the
        // one for 0.0.0.0.
        EXPECT_EQ(decod_validateIPAddress(c.text, c.type), c.result);
        // The all-zero address has its own code but is still stored, so the buffer must change
        // from nines to zeros.
        const bool written = c.result == I2_RC_NO_ERROR || c.result == I2_RC_IP_ADDRESS_ALL_ZERO;
        const std::array<uint8_t, 4> untouched{9, 9, 9, 9};
        EXPECT_EQ(bytes, written ? c.bytes : untouched);
    }
}

// Groups are judged by value, not by digit count: "000:001:002:03:4:5" and "100:11:22:33:44:55"
// both have 18 characters, but 0x100 does not fit a byte. The total length matters as well, as the
// 11-character row shows.
TEST(MacAddressParse, Table) {
    struct Case {
        const char* text;
        uint32_t result;
        std::array<uint8_t, 6> bytes;
    } cases[] = {
        {"00:1a:2B:c3:D4:ff", I2_RC_NO_ERROR, {0x00, 0x1A, 0x2B, 0xC3, 0xD4, 0xFF}},
        {"0:1:2:3:4:5:6:7:8", I2_RC_INVALID_SETTING_PARAMETERS, {}},
        {"000:001:002:03:4:5", I2_RC_NO_ERROR, {0, 1, 2, 3, 4, 5}},
        {"00:00:00:00:00:00", I2_RC_IP_ADDRESS_ALL_ZERO, {}},
        {"0:1:2:3:4:5", I2_RC_INVALID_SETTING_PARAMETERS, {}},  // 11 characters
        {"00:11:22:33:44:5g", I2_RC_INVALID_SETTING_PARAMETERS, {}},
        {"100:11:22:33:44:55", I2_RC_INVALID_SETTING_PARAMETERS, {}},
        {"00:11:22:33:44::55", I2_RC_INVALID_SETTING_PARAMETERS, {}},
        {"00-11-22-33-44-55", I2_RC_INVALID_SETTING_PARAMETERS, {}},
        {"0000000000000000000000000001:1:2:3:4:5", I2_RC_INVALID_SETTING_PARAMETERS, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::array<uint8_t, 6> bytes{};
        EXPECT_EQ(decod_retrieveMACAddress(c.text, bytes.data()), c.result);
        // The all-zero address returns a code other than success, so its bytes are not compared.
        if (c.result == I2_RC_NO_ERROR) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

TEST(DateParse, Table) {
    struct Case {
        const char* text;
        uint32_t result;
        // Expected values follow struct tm: years since 1900 and months from 0, while days start
        // at 1. So 2024/02/29 becomes 124, 1, 29. The accepted years run from 1970 to 2037.
        int year, month, day;
    } cases[] = {
        {"2024/02/29", I2_RC_NO_ERROR, 124, 1, 29},
        {"1970/1/1", I2_RC_NO_ERROR, 70, 0, 1},
        {"2037/12/31", I2_RC_NO_ERROR, 137, 11, 31},
        {"2023/02/29", I2_RC_INVALID_SETTING_FOR_DATE, 0, 0, 0},
        {"2038/01/01", I2_RC_INVALID_SETTING_FOR_DATE, 0, 0, 0},
        {"1969/12/31", I2_RC_INVALID_SETTING_FOR_DATE, 0, 0, 0},
        {"2024/04/31", I2_RC_INVALID_SETTING_FOR_DATE, 0, 0, 0},
        {"2024/13/01", I2_RC_INVALID_SETTING_FOR_DATE, 0, 0, 0},
        {"2024/00/10", I2_RC_INVALID_SETTING_FOR_DATE, 0, 0, 0},
        {"2024/01/001", I2_RC_INVALID_SETTING_FOR_DATE, 0, 0, 0},
        {"2024-01-01", I2_RC_INVALID_SETTING_FOR_DATE, 0, 0, 0},
        {"2024/01", I2_RC_INVALID_SETTING_FOR_DATE, 0, 0, 0},
        {"2024/01/1x", I2_RC_INVALID_SETTING_FOR_DATE, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The start value is -1 because 0 is a valid month result, namely January.
        int y = -1, m = -1, d = -1;
        EXPECT_EQ(decod_retrieveDate(c.text, &y, &m, &d), c.result);
        if (c.result == I2_RC_NO_ERROR) {
            EXPECT_EQ(y, c.year);
            EXPECT_EQ(m, c.month);
            EXPECT_EQ(d, c.day);
        } else {
            EXPECT_EQ(y, -1) << "outputs stay as they were on failure";
        }
    }
}

// Exactly three parts are needed, and single digits are accepted. "012:00:00" is refused for its
// third digit, although 12 is a valid hour.
TEST(TimeParse, Table) {
    struct Case {
        const char* text;
        uint32_t result;
        int hour, minute, second;
    } cases[] = {
        {"23:59:59", I2_RC_NO_ERROR, 23, 59, 59},
        {"0:0:0", I2_RC_NO_ERROR, 0, 0, 0},
        {"24:00:00", I2_RC_INVALID_SETTING_FOR_TIME, 0, 0, 0},
        {"12:60:00", I2_RC_INVALID_SETTING_FOR_TIME, 0, 0, 0},
        {"12:00", I2_RC_INVALID_SETTING_FOR_TIME, 0, 0, 0},
        {"12:00:00:00", I2_RC_INVALID_SETTING_FOR_TIME, 0, 0, 0},
        {"012:00:00", I2_RC_INVALID_SETTING_FOR_TIME, 0, 0, 0},
        {"aa:00:00", I2_RC_INVALID_SETTING_FOR_TIME, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting at -1 lets the "0:0:0" row prove that the zeros were really written.
        int h = -1, m = -1, s = -1;
        EXPECT_EQ(decod_retrieveTime(c.text, &h, &m, &s), c.result);
        if (c.result == I2_RC_NO_ERROR) {
            EXPECT_EQ(h, c.hour);
            EXPECT_EQ(m, c.minute);
            EXPECT_EQ(s, c.second);
        }
    }
}

}  // namespace
