// Enclosure status values, unit texts, voltage sensors, FRU information and
// management network settings.
#include <gtest/gtest.h>

#include <string>

#include "reply_fixture.h"
#include "tidecore/decode_enclosure.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::ReplyBuffer;

// Counts that a test doesn't set stay zero. The groups they size then take no room in the status
// reply, which is why the first fan speed or voltage reading sits at its fixed base, byte 69, in
// the tests that use this record as it is.
EnclosureInfoRecord product(uint8_t code, uint16_t platformWord = 0) {
    EnclosureInfoRecord info{};
    info.ei_u8ProductCode = code;
    info.ei_u16Platform = platformWord;
    return info;
}

// Positions in the status data are computed from the record's counts, so a reply can only be read
// together with the record of the same enclosure. Each byte gets its own value here, and a wrong
// offset shows up as another field's value.
TEST(EnclosureStatus, EachValueSitsAfterTheGroupsBeforeIt) {
    EnclosureInfoRecord info = product(7);
    info.ei_u8NumFans = 2;            // f
    info.ei_u8NumPowerSupplies = 2;   // p
    info.ei_u8NumSlots = 3;           // s
    info.ei_u8NumVoltageSensors = 3;  // v
    info.ei_u8NumTempSensors = 2;     // t
    // 64 + f + p + s = 71; 2f + p + s + v + t = 14.
    ReplyBuffer status(64);
    // The data starts after a 64-byte header. Fans take bytes 64 and 65, power supplies 66 and 67,
    // and slots 68 to 70, so fan 1, supply 1 and slot 2 are bytes 65, 67 and 70.
    status.u8(64 + 1, 0xA1)          // fan 1
        .u8(64 + 2 + 1, 0xA2)        // power supply 1
        .u8(64 + 4 + 2, 0xA3)        // slot 2
        .u8(66 + 7 + 1, 0xA4)        // temperature 1
        .u8(69 + 7 + 3 + 2, 0xA5)    // voltage 2
        .u8(69 + 10 + 2 + 1, 0xA6)   // fan speed reading 1
        .u8(70 + 14 + 3 + 2, 0xA8)   // voltage status 2
        .u8(69 + 14, 0xB0)           // warning threshold (= temperature status 0)
        .u8(70 + 14, 0xB1)
        .u8(71 + 14, 0xB2)
        .u8(72 + 14, 0xB3)
        .u8(73 + 14, 0xB4)
        .u8(74 + 14, 0xB5);
    const void* s = status.data();
    EXPECT_EQ(decod_getEnclFanStatus(&info, 1, s), 0xA1);
    EXPECT_EQ(decod_getEnclPsuStatus(&info, 1, s), 0xA2);
    EXPECT_EQ(decod_getEnclSlotLocation(&info, 2, s), 0xA3);
    EXPECT_EQ(decod_getEnclTemperature(&info, 1, s), 0xA4);
    EXPECT_EQ(decod_getEnclVoltage(&info, 2, s, nullptr), 0xA5);
    EXPECT_EQ(decod_getVoltageStatus(&info, 2, s), 0xA8);
    EXPECT_EQ(decod_getEnclTempThWarning(&info, s), 0xB0);
    EXPECT_EQ(decod_getEnclTemperatueStatus(&info, 0, s), 0xB0);
    EXPECT_EQ(decod_getEnclTempThCritical(&info, s), 0xB1);
    EXPECT_EQ(decod_getEnclTemperatueStatus(&info, 1, s), 0xB1) << "the device lays them over each other";
    EXPECT_EQ(decod_getEnclPollInterval(&info, s), 0xB2);
    EXPECT_EQ(decod_getEnclCtrlTemp(&info, s), 0xB3);
    EXPECT_EQ(decod_getEnclCtrlTempThWarning(&info, s), 0xB4);
    EXPECT_EQ(decod_getEnclCtrlTempThCritical(&info, s), 0xB5);
    // This reading is scaled by 100 for product 7: 0xA6 is 166, which gives 16600.
    EXPECT_EQ(decod_getEnclFanSpeed(&info, 1, s), 0xA6 * 100u);

    // A byte beyond the data reads 0, whatever lies behind it in memory.
    status.setDataSize(74 + 14 - 64);
    EXPECT_EQ(decod_getEnclCtrlTempThCritical(&info, s), 0);
    EXPECT_EQ(decod_getEnclCtrlTempThWarning(&info, s), 0xB4);
    // Fan 200 would be byte 264, far past the end. A null record reads 0 as well, so a caller
    // can't tell 0 as a status from a missing byte.
    EXPECT_EQ(decod_getEnclFanStatus(&info, 200, s), 0);
    EXPECT_EQ(decod_getEnclFanStatus(nullptr, 0, s), 0);

    // Products that report no temperature status read as 1.
    EnclosureInfoRecord early = info;
    // Byte 84 still holds 0xB1 within the shortened data, so the 1 comes from the product rule and
    // not from the reply.
    early.ei_u8ProductCode = 2;
    EXPECT_EQ(decod_getEnclTemperatueStatus(&early, 1, s), 1);
    // The record goes back to product 7 first, so that the platform word alone brings about the 1.
    early = info;
    early.ei_u16Platform = 0x0400;
    EXPECT_EQ(decod_getEnclTemperatueStatus(&early, 1, s), 1);
}

// The same raw reading means different speeds: 50 is 5000 for products scaled by 100 and 6750 for
// those scaled by 135. The platform word can switch the scale, as product 5 shows on 0x0500, and
// product 11 without a platform has none and reads 0.
TEST(EnclosureStatus, FanSpeedByProduct) {
    ReplyBuffer status(16);
    status.u8(69, 50);  // the first fan speed reading when every count is 0
    struct Case {
        uint8_t code;
        uint16_t platform;
        uint32_t expected;
    } cases[] = {
        {0xD4, 0, 5000}, {48, 0, 5000}, {127, 0, 5000}, {5, 0x0500, 5000},
        {5, 0, 6750},    {2, 0, 6750},  {0x81, 0, 6750}, {11, 0x0400, 6750},
        {11, 0, 0},
    };
    for (const Case& c : cases) {
        const EnclosureInfoRecord info = product(c.code, c.platform);
        EXPECT_EQ(decod_getEnclFanSpeed(&info, 0, status.data()), c.expected) << int(c.code);
    }
    const EnclosureInfoRecord info = product(0xD4);
    // A reading of 0xFF is not scaled to 25500 but reported as speed 0.
    status.u8(69, 0xFF);
    EXPECT_EQ(decod_getEnclFanSpeed(&info, 0, status.data()), 0u);
}

// For the affected versions a reading is lowered by one tenth of a volt: 0x53 becomes 0x52, and
// 0x5F becomes 0x5E. 0x52 and 0x43 pass unchanged. Versions ending in .01 and .10 are corrected,
// those ending in .00 and .30 are not, and without a version the raw byte is returned.
TEST(EnclosureStatus, VoltageOfTheFirmwareThatReadsHigh) {
    const EnclosureInfoRecord info = product(7);
    ReplyBuffer status(8);
    struct Case {
        uint8_t raw;
        const char* version;
        uint8_t expected;
    } cases[] = {
        {0x53, "6.00.0000.10", 0x52}, {0x52, "6.00.0000.10", 0x52}, {0x5F, "6.00.0000.01", 0x5E},
        {0x53, "6.00.0000.30", 0x53}, {0x53, "6.00.0000.00", 0x53}, {0x43, "6.00.0000.10", 0x43},
        {0x53, nullptr, 0x53},
    };
    for (const Case& c : cases) {
        status.u8(69, c.raw);
        EXPECT_EQ(decod_getEnclVoltage(&info, 0, status.data(), c.version), c.expected)
            << (c.version ? c.version : "null") << " " << int(c.raw);
    }
}

TEST(EnclosureFrus, MaximumsMissingDrivesAndFruInformation) {
    EnclosureInfoRecord info{};
    info.ei_u8MaxBatteries = 2;
    info.ei_u8MaxCoolingUnits = 4;
    uint8_t count = 0;
    // The battery maximum is copied from the record, but the daughter card has the fixed answer 1,
    // with no field set for it here.
    EXPECT_EQ(decod_getMaxNumOfFrus(&info, FRU_TYPE_BATTERY, &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(decod_getMaxNumOfFrus(&info, FRU_TYPE_DAUGHTER_CARD, &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(decod_getMaxNumOfFrus(&info, 7, &count), I2_RC_INVALID_FRU_TYPE);

    // The list has an 8-byte header and 264 bytes for each record, so this data holds exactly two.
    // The count is the 16-bit word at byte 66.
    ReplyBuffer missing(8 + 264 * 2);
    missing.u16(66, 2);
    EXPECT_EQ(decod_getNumOfMissingPD(missing.data()), 2u);
    missing.u16(66, 3);
    EXPECT_EQ(decod_getNumOfMissingPD(missing.data()), 0u) << "the third record is not there";
    missing.u16(66, 1);
    // One record needs 8 + 264 = 272 bytes, and 271 is one short. A list that claims more than it
    // holds counts as 0, not as the number of whole records.
    missing.setDataSize(271);
    EXPECT_EQ(decod_getNumOfMissingPD(missing.data()), 0u);

    ReplyBuffer fru(256);
    const uint8_t* record = nullptr;
    // The data has the right size but lacks the two letters at its start, and is refused.
    EXPECT_EQ(decod_locateFruInfo(fru.data(), &record), I2_RC_INVALID_DATA_BUFFER);
    fru.text(64, "CV");
    ASSERT_EQ(decod_locateFruInfo(fru.data(), &record), I2_RC_NO_ERROR);
    EXPECT_EQ(fru.at(record), 64);
    // Cleared so that the pointer from the success above can't pass for one written by the failing
    // call.
    record = nullptr;
    // One byte below the 256 that the block needs; the signature is still there, so the size alone
    // decides.
    fru.setDataSize(255);
    EXPECT_EQ(decod_locateFruInfo(fru.data(), &record), I2_RC_INVALID_DATA_BUFFER);
    EXPECT_EQ(record, nullptr) << "nothing is written on a failure";
}

TEST(EnclosureNetwork, TaggedAndListedSettings) {
    // Kind 5: tagged records {type, length, data}; the last match wins.
    ReplyBuffer tagged(3 * 16);
    // Each record takes 16 bytes: type and length words, then 12 bytes of data, which the length
    // counts without the first four. The words at +4 and +8 are the two keys the lookup compares.
    for (int i = 0; i < 3; ++i) {
        const size_t at = 64 + 16 * i;
        tagged.u16(at, i == 1 ? 6 : 5).u16(at + 2, 12).u16(at + 4, 1).u16(at + 8, 2);
    }
    const uint8_t* record = nullptr;
    ASSERT_EQ(decod_locateNetworkSettings(tagged.data(), tagged.size(), 5, 1, 2, &record),
              I2_RC_NO_ERROR);
    // Records 0 and 2 both match, and the later one is returned. The pointer leads to the second
    // key, 8 bytes into the record at byte 96, and not to the record's start.
    EXPECT_EQ(tagged.at(record), 64 + 32 + 8);
    EXPECT_EQ(decod_locateNetworkSettings(tagged.data(), tagged.size(), 5, 1, 3, &record),
              I2_RC_MGMT_PORT_NOT_FOUND);
    // The middle record has type 6 and both keys, yet asking for kind 6 finds nothing, so the kind
    // is not simply compared with the type.
    EXPECT_EQ(decod_locateNetworkSettings(tagged.data(), tagged.size(), 6, 1, 2, &record),
              I2_RC_MGMT_PORT_NOT_FOUND);
    // A record cut off by the end of the data is not a match.
    tagged.u16(64 + 32 + 2, 13);
    ASSERT_EQ(decod_locateNetworkSettings(tagged.data(), tagged.size(), 5, 1, 2, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(tagged.at(record), 64 + 8);
    // 63 bytes can't even hold the reply header, which is an invalid buffer and not a missing
    // port.
    EXPECT_EQ(decod_locateNetworkSettings(tagged.data(), 63, 5, 1, 2, &record),
              I2_RC_INVALID_DATA_BUFFER);

    // Kind 4: a counted list of 152-byte records behind its own small header.
    ReplyBuffer listed(8 + 152 * 2);
    // The list header holds the kind at byte 64, the first key at 68 and the count at 70. Records
    // begin at 72, each with the second key as its first word, so key 9 is found at 72 + 152 =
    // 224.
    listed.u16(64, 4).u16(68, 1).u16(70, 2).u16(72, 8).u16(72 + 152, 9);
    ASSERT_EQ(decod_locateNetworkSettings(listed.data(), listed.size(), 4, 1, 9, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(listed.at(record), 72 + 152);
    // The first key belongs to the whole list: the header says 1, so asking for 2 finds nothing
    // although a record for 9 exists.
    EXPECT_EQ(decod_locateNetworkSettings(listed.data(), listed.size(), 4, 2, 9, &record),
              I2_RC_MGMT_PORT_NOT_FOUND);
    // The header claims three records while the data has room for one, so the search ends before
    // the record with key 9.
    listed.u16(70, 3);
    listed.setDataSize(8 + 152);
    EXPECT_EQ(decod_locateNetworkSettings(listed.data(), listed.size(), 4, 1, 9, &record),
              I2_RC_MGMT_PORT_NOT_FOUND)
        << "records past the data are not searched";
}

TEST(EnclosureTexts, UnitsTemperaturesVoltagesAndBatteries) {
    char text[64];
    // Also checks that the returned length is that of the text without its terminator.
    auto temperature = [&](int c, int present) {
        const int length = decod_getStringTemperature(text, c, present);
        EXPECT_EQ(length, int(std::strlen(text)));
        return std::string(text);
    };
    EXPECT_EQ(temperature(40, 1), "40C/104F");
    EXPECT_EQ(temperature(0, 1), "0C/32F");
    EXPECT_EQ(temperature(37, 1), "37C/98F");
    EXPECT_EQ(temperature(255, 1), "255C/491F");
    EXPECT_EQ(temperature(-40, 1), "-40C/-40F");
    EXPECT_EQ(temperature(-10, 1), "-10C/14F");
    // Fahrenheit is rounded down, not towards zero: -37 gives -34.6 and so -35, as 37 gives 98.6
    // and so 98. Plain integer division would give -34 here.
    EXPECT_EQ(temperature(-37, 1), "-37C/-35F");
    EXPECT_EQ(temperature(40, 0), "Not present");
    // Both limits are inclusive: 50 is already a warning and 60 already critical.
    EXPECT_STREQ(decod_getStringTemperaturStatus(49, 50, 60), "normal");
    EXPECT_STREQ(decod_getStringTemperaturStatus(50, 50, 60), "warning");
    EXPECT_STREQ(decod_getStringTemperaturStatus(60, 50, 60), "critical");

    decod_getStringVoltage(text, 0x33);
    EXPECT_STREQ(text, "3.3V");
    decod_getStringVoltage(text, 0);
    EXPECT_STREQ(text, "Not present");
    decod_getStringVoltageStatus(text, 3);
    EXPECT_STREQ(text, "N/A");
    // The limits are read from the two numbers in the brackets of the range text, with or without
    // a space before the bracket. 12.5 lies between 11.04 and 12.96 and 13.0 does not. A text
    // without numbers, such as N/A, gives Malfunctioning.
    EXPECT_STREQ(decod_getVoltageStatusByThreshold(text, "12.5V", "+/- 8% (11.04 - 12.96) V"),
                 "Operational");
    EXPECT_STREQ(decod_getVoltageStatusByThreshold(text, "13.0V", "+/- 8% (11.04 - 12.96) V"),
                 "Malfunctioning");
    EXPECT_STREQ(decod_getVoltageStatusByThreshold(text, "1.0V", "+/- 10%(0.99 - 1.21) V"),
                 "Operational");
    EXPECT_STREQ(decod_getVoltageStatusByThreshold(text, "1.0V", "N/A"), "Malfunctioning");

    // The date is packed as day in bits 0 to 4, month in bits 5 to 8 and years since 1980 above
    // them: 0x5821 has day 1, month 1 and year 44, which is 2024.
    decod_getStringBatteryDate(text, 0x5821);
    EXPECT_STREQ(text, "Jan 1, 2024");
    uint8_t battery[320] = {};
    // Only the low 16 bits make the serial number: 0x12345 is cut to 0x2345, which is 9029.
    decod_getStringBatterySerialNum(text, 0x12345, battery);
    EXPECT_STREQ(text, "9029");
    // Bit 0x2 of byte 305 in the battery data replaces the number by N/A, whatever the number is.
    battery[305] = 0x2;
    decod_getStringBatterySerialNum(text, 0x12345, battery);
    EXPECT_STREQ(text, "N/A");
    const uint8_t chemistry[6] = {'L', 'i', 'I', 'o', 'n', 0};
    EXPECT_EQ(decod_getStringBatteryChemistryType(text, chemistry), 5);
    EXPECT_STREQ(text, "LiIon");
    // One unprintable character spoils the whole text; the readable letters after it are not kept.
    const uint8_t unreadable[6] = {0x01, 'L', 'i', 0, 0, 0};
    decod_getStringBatteryChemistryType(text, unreadable);
    EXPECT_STREQ(text, "N/A");

    EXPECT_STREQ(decod_getStringFanStatus(3, 0x11), "Off");
    EXPECT_STREQ(decod_getStringFanStatus(3, 0x3), "Unknown");
    EXPECT_STREQ(decod_getStringFanStatus(1, 1), "Malfunction");
    EXPECT_STREQ(decod_getStringPsuStatus(0x121), "Present");
    EXPECT_STREQ(decod_getStringPsuStatus(2), "Unknown");
    EXPECT_STREQ(decod_getStringPortLinkStatus(0), "Unknown");
    EXPECT_STREQ(decod_getStringEnclosureType(0x103), "Kestrix-2U-8Bay");
    EXPECT_STREQ(decod_getStringFruType(6), "Daughter Card");
    EXPECT_STREQ(decod_getStringBatteryStatus(6), "Unknown");
}

TEST(EnclosureSensors, NamesAndRangesByProduct) {
    struct Case {
        uint8_t code;
        uint16_t platform;
        uint32_t index;
        const char* name;  // null: the product names no such sensor
        // The kind can't be derived from the name: a 5.0V sensor has kind 1 on 0xD1, 0 on 0xD3 and
        // 2 on product 32.
        uint8_t kind;
        // The texts are compared character by character, so their uneven spacing counts, including
        // the two trailing blanks for product 0x31.
        const char* range;
    } cases[] = {
        {0xD1, 0, 1, "5.0V", 1, "+/- 5% (4.75 - 5.25) V"},
        {0xD3, 0, 0, "5.0V", 0, "+/- 5% (4.75 - 5.25) V"},
        {0xD8, 0, 2, "12.0V", 2, "+/- 5% (11.4 - 12.6) V"},
        {0xD0, 0x44D9, 2, "12.0V", 2, "+/- 5% (11.4 - 12.6) V"},
        {0xD0, 0x48D9, 2, "12.0V", 2, "+/- 8% (11.04 - 12.96) V"},
        {0xE3, 0, 0, "N/A", 0, "N/A"},
        {0x30, 0, 0, "1.2V", 5, "+/- 10%(1.08 - 1.32) V"},
        {0x31, 0, 1, "1.0V", 3, "+/- 10%(0.9 - 1.1) V  "},
        {0, 0, 0, "3.3V", 1, "+/- 5% (3.13 - 3.46) V"},
        {5, 0, 0, "3.3V", 1, "+/- 5% (10.8 - 13.2) V"},
        {5, 0x0400, 0, "12.0V", 2, "+/- 5% (10.8 - 13.2) V"},
        {7, 0x0400, 0, "5.0V", 2, "+/- 5% (4.7 - 5.3) V"},
        {7, 0x0500, 1, "12.0V", 3, "+/- 5%(11.4 - 12.6) V"},
        {0x80, 0, 1, "12.0V", 3, "+/- 8% (11.04 - 12.96) V"},
        {9, 0, 2, "12.0V", 3, "+/- 8% (11.04 - 12.96) V"},
        {32, 0, 2, "5.0V", 2, "+/- 5% (4.75 - 5.25) V"},
        {48, 0, 2, "3.3V", 1, "+/- 10%(2.81 - 3.80) V"},
        {48, 0, 3, "1.2V", 5, "+/- 10%(1.08 - 1.32) V"},
        {7, 0, 4, "1.2V", 5, "+/- 10%(1.08 - 1.32) V"},
        {2, 0, 4, "1.1V", 4, "+/- 10%(0.99 - 1.21) V"},
        {49, 0, 5, "3.3V", 1, "+/- 10%(2.81 - 3.80) V"},
        {2, 0, 5, "Unknown", 0, "Unknown"},
        {2, 0, 6, "Unknown", 0, "Unknown"},
        {11, 0, 2, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        const EnclosureInfoRecord info = product(c.code, c.platform);
        // The presets show the difference between two outcomes: product 2 has the name Unknown
        // with kind 0 for sensor 5, while product 11 on platform 0 leaves name, kind and range as
        // they were.
        char name[16] = "untouched";
        uint8_t kind = 99;
        decod_getStringVoltageSensorType(name, &info, c.index, &kind);
        EXPECT_STREQ(name, c.name ? c.name : "untouched") << int(c.code) << "/" << c.index;
        EXPECT_EQ(kind, c.name ? c.kind : 99) << int(c.code) << "/" << c.index;
        char range[40] = "untouched";
        decod_getStringVoltageHealthyThreshold(range, &info, c.index);
        EXPECT_STREQ(range, c.range ? c.range : "untouched") << int(c.code) << "/" << c.index;
    }
}

}  // namespace
