// Enclosure, UPS, LUN and association replies; battery, UPS, power saving,
// logical drive and event description texts; the small converters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "reply_fixture.h"
#include "tidecore/decode_array_health.h"
#include "tidecore/decode_bga.h"
#include "tidecore/decode_event_desc.h"
#include "tidecore/decode_misc.h"
#include "tidecore/decode_units.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::ReplyBuffer;

// Builds binary replies and records byte by byte and checks what the decoders count, locate,
// format or judge from them. The reply tests place records from offset 64 and turn the returned
// record pointer back into an offset to see which record was chosen. The later tests use plain
// arrays, with fields copied in at the offsets the decoders read, and compare the resulting text
// or number. Several text buffers are reused between calls, so a check must follow its call before
// the next one overwrites the text.
TEST(UnitReplies, EnclosureRecordsOfTheirOwnLength) {
    // Records of 8 + byte 7 bytes; the enclosure id at byte 15.
    ReplyBuffer reply(24 + 16 + 10);
    reply.u8(64 + 7, 16).u8(64 + 15, 2);            // 24 bytes, id 2
    reply.u8(64 + 24 + 7, 8).u8(64 + 24 + 15, 5);   // 16 bytes, id 5
    reply.u8(64 + 40 + 7, 30);                      // 38 bytes, past the data
    uint32_t count = 0;
    // The 50 data bytes hold the 24-byte and 16-byte records. The third would need bytes 40 to 78,
    // so it is not counted.
    ASSERT_EQ(decod_getBufferCountEnclInfo(reply.data(), reply.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 2u);
    const uint8_t* record = nullptr;
    // No enclosure has id 3. The search returns the first record whose id is at least the one
    // asked for, here id 5 at offset 64 + 24, which lets a caller step through ids with gaps.
    ASSERT_EQ(decod_locateBufferEnclInfo(reply.data(), reply.size(), 3, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(reply.at(record), 64 + 24);
    EXPECT_EQ(decod_locateBufferEnclInfo(reply.data(), reply.size(), 6, &record), I2_RC_NOT_FOUND);
    // A size of 10 ends before offset 64, where the records begin, so the buffer itself is refused
    // rather than reported as holding zero records.
    EXPECT_EQ(decod_getBufferCountEnclInfo(reply.data(), 10, &count), I2_RC_INVALID_DATA_BUFFER);

    // A record too short to hold its enclosure id is not a match.
    ReplyBuffer tiny(8);
    // This is offset 71, byte 7 of the record, and gives a length of 8 + 0 = 8. The record fills
    // the data exactly, but its id would lie at byte 15, outside it. Asking for id 0 rules out a
    // mismatch of ids as the reason for the failure.
    tiny.u8(64 + 15 - 8, 0);
    EXPECT_EQ(decod_locateBufferEnclInfo(tiny.data(), tiny.size(), 0, &record), I2_RC_NOT_FOUND);
}

TEST(UnitReplies, UpsAndLunRecordsByIndex) {
    // UPS records are 96 bytes long. The 202 data bytes hold two of them, and the 10 left over do
    // not count as a third.
    ReplyBuffer ups(96 * 2 + 10);
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountUPSStatus(ups.data(), ups.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 2u);
    const uint8_t* record = nullptr;
    // Indexes start at 0, so index 1 is the second record. The setting and status locators step by
    // the same record length.
    ASSERT_EQ(decod_locateBufferUPSSetting(ups.data(), ups.size(), 1, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(ups.at(record), 64 + 96);
    EXPECT_EQ(decod_locateBufferUPSStatus(ups.data(), ups.size(), 2, &record), I2_RC_NOT_FOUND);

    // LUN records are 128 bytes long, so index 2 starts 256 bytes into the data.
    ReplyBuffer lun(128 * 3);
    ASSERT_EQ(decod_getBufferCountLunInfo(lun.data(), lun.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(decod_locateBufferLunInfo(lun.data(), lun.size(), 2, &record), I2_RC_NO_ERROR);
    EXPECT_EQ(lun.at(record), 64 + 256);
    EXPECT_EQ(decod_locateBufferLunInfo(lun.data(), lun.size(), 3, &record), I2_RC_NOT_FOUND);
    // In 32 bits, (0xFFFFFFFF + 1) x 128 wraps to 0, so a bounds check done in that width would
    // let this index through. It must be reported as not found.
    EXPECT_EQ(decod_locateBufferLunInfo(lun.data(), lun.size(), 0xFFFFFFFF, &record), I2_RC_NOT_FOUND);
}

TEST(UnitReplies, AssociationItems) {
    // Three 24-byte entries: object 4 with item 9, object 7 with items 3 and 9.
    ReplyBuffer reply(4 + 24 * 3);
    // The entry count fills the first four data bytes, so the entries start at 68, 92 and 116.
    // Within an entry the object id is at byte 0, the number of items of that object at byte 2 and
    // the item id at byte 8.
    reply.u32(64, 3);
    reply.u16(68, 4).u16(70, 1).u16(76, 9);
    reply.u16(92, 7).u16(94, 2).u16(100, 3);
    reply.u16(116, 7).u16(118, 2).u16(124, 9);
    const uint8_t* item = nullptr;
    // The returned pointer is to the item part, not to the start of the entry: 116 + 8 = 124.
    ASSERT_EQ(decod_locateBufferAssnPrecise(reply.data(), &item, 7, 9), I2_RC_NO_ERROR);
    EXPECT_EQ(reply.at(item), 124);
    ASSERT_EQ(decod_locateBufferAssnPrecise(reply.data(), &item, 4, 9), I2_RC_NO_ERROR);
    EXPECT_EQ(reply.at(item), 76);
    // Item 3 does exist, but under object 7. Object and item must match in the same entry.
    EXPECT_EQ(decod_locateBufferAssnPrecise(reply.data(), &item, 4, 3), I2_RC_NOT_FOUND);
    EXPECT_EQ(decod_locateBufferAssnPrecise(reply.data(), &item, 5, 9), I2_RC_NOT_FOUND);
    reply.setDataSize(4 + 24 * 3 - 1);  // the last entry runs past the data
    EXPECT_EQ(decod_locateBufferAssnPrecise(reply.data(), &item, 7, 9), I2_RC_NOT_FOUND);
    // The entry for object 7 and item 3 takes data bytes 28 to 52, well inside the 75 that remain,
    // so only the lowered count can hide it.
    reply.u32(64, 1);
    EXPECT_EQ(decod_locateBufferAssnPrecise(reply.data(), &item, 7, 3), I2_RC_NOT_FOUND)
        << "entries past the count are not read";
}

// The hold time is capacity x 72 / divisor, where the divisor depends on the controller model, the
// cache size and, for one model, the memory speed. With capacity 28000 the product is 2016000, and
// the first row gives 2016000 / 3300 = 610, the fraction being dropped.
TEST(BatteryAndUps, HoldTimesByControllerAndCache) {
    struct Case {
        uint16_t model;
        // Pairs such as 0x80000 and 0x7FFFF sit on both sides of a limit and show that the limit
        // itself belongs to the larger cache class.
        uint32_t cache;
        // The speed is set only for model 0x0211 with cache 0x80000, where 667 selects divisor
        // 1008 and 800 selects 1080.
        uint16_t speed;
        uint32_t divisor;
    } cases[] = {
        {0x0110, 0x80000, 0, 3300},    {0x0110, 0x7FFFF, 0, 2800},  {0x0111, 0x100000, 0, 4676},
        {0x0111, 0x80000, 0, 2806},    {0x0111, 0x7FFFF, 0, 1403},  {0x0400, 0x200000, 0, 2880},
        {0x0400, 0x100000, 0, 1944},   {0x0400, 0xFFFFF, 0, 1080},  {0x0210, 0x200000, 0, 1403},
        {0x0211, 0x200000, 0, 2880},   {0x0211, 0x100000, 0, 1944}, {0x0211, 0x7FFFF, 0, 1080},
        {0x0211, 0x80000, 667, 1008},  {0x0211, 0x80000, 800, 1080}, {0x4000, 0x80000, 0, 1569},
        {0x4000, 0x40000, 0, 785},     {0x4000, 0x3FFFF, 0, 471},   {0x8800, 0, 0, 1400},
        {0x8801, 0, 0, 1403},
    };
    uint8_t battery[64] = {}, controller[320] = {}, memory[272] = {};
    // A 16-bit field at byte 40 of the battery record. The product with 72 no longer fits 16 bits,
    // so the expected value is worked out with 72u in unsigned 32-bit arithmetic.
    const uint16_t capacity = 28000;
    std::memcpy(battery + 40, &capacity, 2);
    for (const Case& c : cases) {
        // The three fields are overwritten for each row while the rest of the records stays zero.
        // The model is two bytes, the cache size four and the speed two.
        std::memcpy(controller + 304, &c.model, 2);
        std::memcpy(memory + 260, &c.cache, 4);
        std::memcpy(memory + 254, &c.speed, 2);
        EXPECT_EQ(decod_getNumberBatteryHoldTime(battery, controller, memory),
                  capacity * 72u / c.divisor)
            << std::hex << c.model << " " << c.cache << " " << std::dec << c.speed;
    }
    char text[32];
    // The loop leaves model 0x8801 behind, whose divisor 1403 would give 1436 hours, so the model
    // has to be set again. The low byte comes first, matching the byte order in which a
    // little-endian host stores the field.
    std::memcpy(controller + 304, "\x00\x88", 2);  // 0x8800: 28000 x 72 / 1400 = 1440
    decod_getStringBatteryHoldTime(text, battery, controller, memory);
    EXPECT_STREQ(text, "1440 hours");
    // Chosen so that the result is exactly 1, which must drop the plural ending.
    const uint16_t small = 20;  // 20 x 72 / 1400 = 1
    std::memcpy(battery + 40, &small, 2);
    decod_getStringBatteryHoldTime(text, battery, controller, memory);
    EXPECT_STREQ(text, "1 hour");
    battery[47] = 0x11;
    decod_getStringBatteryCellType(text, battery);
    EXPECT_STREQ(text, "1-Cell");
    battery[47] = 3;
    decod_getStringBatteryCellType(text, battery);
    EXPECT_STREQ(text, "Unknown");
}

uint16_t upsDate(int yearsAfter2000, int month, int day) {
    // Packs the day into bits 0-4, the month into bits 5-8 and the year from bit 9 up. February
    // 29, 2024 becomes 24 x 512 + 2 x 32 + 29 = 12381. Nothing is checked here, so impossible
    // dates such as month 13 can be packed for the failing rows; a month above 15 would spill into
    // the year.
    return static_cast<uint16_t>(yearsAfter2000 << 9 | month << 5 | day);
}

TEST(BatteryAndUps, UpsTexts) {
    char text[40];
    struct Case {
        uint16_t date;
        uint32_t result;
        const char* expected;
    } dates[] = {
        {upsDate(24, 2, 29), 0, "Feb 29, 2024"},
        {upsDate(23, 2, 29), I2_RC_INVALID_SETTING_FOR_DATE, "N/A"},
        {upsDate(23, 2, 28), 0, "Feb 28, 2023"},
        {upsDate(23, 4, 31), I2_RC_INVALID_SETTING_FOR_DATE, "N/A"},
        {upsDate(23, 13, 1), I2_RC_INVALID_SETTING_FOR_DATE, "N/A"},
        {upsDate(23, 0, 1), I2_RC_INVALID_SETTING_FOR_DATE, "N/A"},
        {upsDate(23, 1, 0), I2_RC_INVALID_SETTING_FOR_DATE, "N/A"},
        {upsDate(5, 12, 31), 0, "Dec 31, 2005"},
    };
    for (const Case& c : dates) {
        // A bad date both returns the error and writes "N/A", so a caller that ignores the code
        // still has text to show.
        EXPECT_EQ(decod_getStringUPSFactoryDate(text, c.date), c.result) << c.expected;
        EXPECT_STREQ(text, c.expected);
    }

    // Zero days means the feature is off, not an interval of 0 days.
    decod_getStringUPSAutoReconditionSettings(text, 0);
    EXPECT_STREQ(text, "Disabled");
    decod_getStringUPSAutoReconditionSettings(text, 30);
    EXPECT_STREQ(text, "30 in days");

    auto op = [&](uint8_t state, uint8_t power) {
        // The known start text shows whether the state part was written at all. State 4 writes
        // nothing, so "before" survives and only the power part is added after it.
        std::strcpy(text, "before");
        const uint8_t status[2] = {state, power};
        EXPECT_EQ(decod_getStringUPSOpStatus(text, status), I2_RC_NO_ERROR);
        return std::string(text);
    };
    // State 0x11 reads the same as state 1, so the upper half of the byte does not take part.
    EXPECT_EQ(op(0x11, 0), "OK, On AC");
    // The power byte adds text only for some values: 0 gives "On AC" and 5 gives "On Battery",
    // while 1 and 2 add neither text nor comma.
    EXPECT_EQ(op(2, 1), "Error");
    EXPECT_EQ(op(3, 0x5), "re-calibration, On Battery");
    EXPECT_EQ(op(4, 0), "before, On AC");
    EXPECT_EQ(op(1, 2), "OK");
    EXPECT_EQ(decod_getStringUPSOpStatus(nullptr, nullptr), I2_RC_INVALID_PARAMETER);
}

TEST(MiscText, TimeTexts) {
    char text[64];
    // Below one hour the parts that are zero are left out, so 120 gives "2 minutes". From 3600 on
    // all three parts are written, so one hour reads "1 hour 0 minute 0 second". Zero takes the
    // singular form.
    auto seconds = [&](uint32_t s) {
        decod_getStringSecondTime(text, s);
        return std::string(text);
    };
    EXPECT_EQ(seconds(0), "0 second");
    EXPECT_EQ(seconds(1), "1 second");
    EXPECT_EQ(seconds(59), "59 seconds");
    EXPECT_EQ(seconds(60), "1 minute");
    EXPECT_EQ(seconds(61), "1 minute 1 second");
    EXPECT_EQ(seconds(120), "2 minutes");
    EXPECT_EQ(seconds(3599), "59 minutes 59 seconds");
    EXPECT_EQ(seconds(3600), "1 hour 0 minute 0 second");
    EXPECT_EQ(seconds(7322), "2 hours 2 minutes 2 seconds");

    uint8_t record[320] = {};
    // The time is a 32-bit number of seconds at byte 308 of the record. Seconds are cut off, not
    // rounded: 119 gives "1 minute". Unlike the text above, a full hour leaves out its zero
    // minutes.
    auto powerOn = [&](uint32_t s) {
        std::memcpy(record + 308, &s, 4);
        decod_getStringPowerOnTime(text, record);
        return std::string(text);
    };
    EXPECT_EQ(powerOn(59), "0 minute");
    EXPECT_EQ(powerOn(119), "1 minute");
    EXPECT_EQ(powerOn(120), "2 minutes");
    EXPECT_EQ(powerOn(3600), "1 hour");
    EXPECT_EQ(powerOn(3660), "1 hour 1 minute");
    EXPECT_EQ(powerOn(7320), "2 hours 2 minutes");

    // The argument is in minutes, with 0 standing for never. The largest accepted value is 1499 =
    // 24 x 60 + 59; at 1500 an error is returned and the text becomes "Invalid".
    auto saving = [&](uint32_t m, uint32_t result = 0) {
        EXPECT_EQ(decod_getStringPowerSavingTime(text, m), result) << m;
        return std::string(text);
    };
    EXPECT_EQ(saving(0), "Never");
    EXPECT_EQ(saving(1), "1 minute");
    EXPECT_EQ(saving(45), "45 minutes");
    EXPECT_EQ(saving(60), "1 hour");
    EXPECT_EQ(saving(61), "1 hour 1 minute");
    EXPECT_EQ(saving(122), "2 hours 2 minutes");
    EXPECT_EQ(saving(1499), "24 hours 59 minutes");
    EXPECT_EQ(saving(1500, I2_RC_INVALID_SETTING_PARAMETERS), "Invalid");
}

TEST(MiscText, StatesAndLists) {
    char text[128];
    // The controller index starts at 0 while the text counts from 1. The value 255 is not an index
    // but stands for all controllers.
    decod_getStringPdVisibleToController(text, 0);
    EXPECT_STREQ(text, "Controller 1");
    decod_getStringPdVisibleToController(text, 255);
    EXPECT_STREQ(text, "All Controllers");
    EXPECT_STREQ(decod_getStringPowerSavingMode(2), "Low Rotation");
    EXPECT_STREQ(decod_getStringPowerSavingMode(7), "Spin Down");
    ASSERT_EQ(decod_getStringPowerSavingLevel(text, 3), I2_RC_NO_ERROR);
    EXPECT_STREQ(text, "Stop");
    decod_getStringPowerSavingLevel(text, 4);
    EXPECT_STREQ(text, "Unknown");
    EXPECT_EQ(decod_getStringPowerSavingLevel(nullptr, 0), I2_RC_INVALID_PARAMETER);
    EXPECT_STREQ(decod_getStringLogDrvALUAAccessState(4), "N/A");
    EXPECT_STREQ(decod_getStringLogDrvAccessState(3), "No Readable/Writeable");
    EXPECT_STREQ(decod_getStringLogDrvAccessState(5), "");
    // The state is a set of bits whose texts are joined with a comma: 0x9 has bits 0 and 3, the
    // clone source and the snapshot destination.
    decod_getStringLogdrvAssnState(text, 0x9);
    EXPECT_STREQ(text, "Source of clone, Destination of snapshot");
    // With no bit set the buffer must be emptied; otherwise the text of the previous call would
    // remain.
    decod_getStringLogdrvAssnState(text, 0);
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(decod_getStringLogdrvStorageServiceStatus(0x6), "Clone completed");
    EXPECT_STREQ(decod_getStringLogdrvStorageServiceStatus(0x10), "N/A");
    EXPECT_STREQ(decod_getStringAssnHealth(4), "Incoherent, missing source info in destination");
    EXPECT_STREQ(decod_getStringAssnHealth(5), "");
    EXPECT_STREQ(decod_getStringAssnType(2), "snapshot");
    EXPECT_STREQ(decod_getStringAssnType(0), "");
    EXPECT_STREQ(decod_getFrontEndInterfaceType(3), "Fibre Channel");
    EXPECT_STREQ(decod_getFrontEndInterfaceType(6), "");

    // The level list is appended to what the buffer already holds, so the buffer must contain a
    // terminated string before the call. The result is the length of the whole text: with no level
    // bits it is the 8 characters of "Levels: ".
    std::strcpy(text, "Levels: ");
    EXPECT_EQ(decod_getRAIDSupportLevel(text, 0), 8);
    EXPECT_STREQ(text, "Levels: ");
    // The names come out in ascending bit order, with commas only between them and none after the
    // text that was already there.
    EXPECT_EQ(decod_getRAIDSupportLevel(text, (1u << 0) | (1u << 6) | (1u << 15) | (1u << 20)),
              int(std::strlen("Levels: RAID0, JBOD, RAID60, RAID5p")));
    EXPECT_STREQ(text, "Levels: RAID0, JBOD, RAID60, RAID5p");
    EXPECT_EQ(decod_isSupportRAID5p(0x40), 1);

    uint8_t value = 0;
    ASSERT_EQ(decod_getLogDrvInitType("Quick Sync", &value), I2_RC_NO_ERROR);
    EXPECT_EQ(value, 3);
    ASSERT_EQ(decod_getLogDrvInitType("FORCESYNCED", &value), I2_RC_NO_ERROR);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(decod_getLogDrvInitType("full", &value), I2_RC_INVALID_PARAMETER);
}

TEST(MiscText, NumbersAndStrings) {
    EXPECT_EQ(decod_getNumberParityDrive(0, 3), 0u);
    EXPECT_EQ(decod_getNumberParityDrive(0x60, 3), 3u);
    EXPECT_EQ(decod_getNumberParityDrive(5, 3), 1u);
    EXPECT_EQ(decod_getTolerableNumDeadDrivesPerAxle(6), 2u);
    EXPECT_EQ(decod_getTolerableNumDeadDrivesPerAxle(0x50), 1u);
    // The result is the unit to divide by, the largest power of 1024 not above the size. One byte
    // less than 1 GiB therefore falls back to 1 MiB, and sizes below 1024 still get 1024, so it is
    // never zero in these cases.
    EXPECT_EQ(decod_getBaseSize(1ull << 40), 1ull << 40);
    EXPECT_EQ(decod_getBaseSize((1ull << 30) - 1), 1ull << 20);
    EXPECT_EQ(decod_getBaseSize(5), 1024u);
    // The same rule with powers of 1000: just under 10^12 gives 10^9, and 999 still gives 1000.
    EXPECT_EQ(decod_getBaseSize1000Based(999999999999ull), 1000000000ull);
    EXPECT_EQ(decod_getBaseSize1000Based(999), 1000u);

    uint8_t record[20] = {};
    // Bytes 14 to 16 hold a three-part version, compared from the first part to the last.
    record[14] = 2, record[15] = 5, record[16] = 9;
    // 2.5.9 is larger than 2.5.8, so the result is 1 and the record keeps its version.
    EXPECT_EQ(decod_lsFwLargeThan(record, 2, 5, 8), 1);
    EXPECT_EQ(record[16], 9);
    // The call also changes the record: 2.5.9 is below 2.6.0, so the three bytes are raised to 2,
    // 6, 0. The equality check further down relies on this update, so the order of these calls
    // matters.
    EXPECT_EQ(decod_lsFwLargeThan(record, 2, 6, 0), 0);
    EXPECT_EQ((std::vector<int>{record[14], record[15], record[16]}), (std::vector<int>{2, 6, 0}));
    EXPECT_EQ(decod_lsFwLargeThan(record, 2, 6, 0), 0) << "equal is not larger";

    // The result is a new heap string that the caller must release with free.
    char* replaced = decod_str_replace("a-b-c", "-", "--");
    ASSERT_NE(replaced, nullptr);
    EXPECT_STREQ(replaced, "a--b--c");
    std::free(replaced);
    // A null replacement deletes the matches. Matches do not overlap: "aaa" loses its first two
    // letters and the last one stays.
    replaced = decod_str_replace("aaa", "aa", nullptr);
    EXPECT_STREQ(replaced, "a");
    std::free(replaced);
    EXPECT_EQ(decod_str_replace("abc", "", "x"), nullptr);
    EXPECT_EQ(decod_str_replace(nullptr, "a", "x"), nullptr);

    const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The first byte is the most significant, so 1, 2, 3 gives 0x010203.
    EXPECT_EQ(decod_converByteToU64(bytes, 3), 0x010203u);
    // Only the last eight bytes fit 64 bits. The leading 1 and 2 are lost, and a longer input is
    // not an error.
    EXPECT_EQ(decod_converByteToU64(bytes, 10), 0x030405060708090Aull);
    EXPECT_EQ(decod_converByteToU64(bytes, 0), 0u);
}

TEST(MiscText, ScheduleWalkerUnderTheDecodersName) {
    uint8_t list[64] = {};
    list[43] = 1;  // one schedule record of the first type
    const uint8_t* viaDecoders = nullptr;
    const uint8_t* viaScheduler = nullptr;
    // With 56 bytes the record is not found, so the walker respects the size passed to it.
    EXPECT_EQ(decod_locateNextSchedule(list, 56, 0, &viaDecoders), I2_RC_NOT_FOUND);
    // Both names are called with the same arguments and must agree on the result code and on the
    // record pointer.
    EXPECT_EQ(decod_locateNextSchedule(list, sizeof list, 0, &viaDecoders),
              bgaschd_locateNextSchedule(list, sizeof list, 0, &viaScheduler));
    EXPECT_EQ(viaDecoders, viaScheduler);
}

TEST(EventDescription, ShutdownReasonsAndPercentages) {
    uint8_t event[64] = {};
    // The code at byte 12 and the class at byte 14 together mark a shutdown event; the reason is
    // then read from byte 16.
    const uint16_t code = 6, cls = 4;
    std::memcpy(event + 12, &code, 2);
    std::memcpy(event + 14, &cls, 2);
    char text[160];
    struct Case {
        uint8_t reason;
        const char* description;
        const char* expected;
    } cases[] = {
        {0x00, "Controller shut down", "Controller shut down. [Reason] Unknown"},
        {0x0F, "Controller shut down.", "Controller shut down. [Reason] Host sleep"},
        {0x1A, "Down", "Down. [Reason] Software restart command"},
        {0x03, "Down", "Down"},
    };
    // A full stop is added only if the description lacks one, as the first two rows show. Reason
    // 0x03 has no text, so the description stays as given. The return value is the length of the
    // finished text.
    for (const Case& c : cases) {
        event[16] = c.reason;
        EXPECT_EQ(decod_getStrEventDesc(text, c.description, event), int(std::strlen(c.expected)));
        EXPECT_STREQ(text, c.expected);
    }
    // The same code under another class is not a shutdown, so the reason byte adds nothing.
    const uint16_t otherClass = 5;
    std::memcpy(event + 14, &otherClass, 2);
    event[16] = 0x01;
    decod_getStrEventDesc(text, "Fan", event);
    EXPECT_STREQ(text, "Fan");

    // Class and code must match as a pair: 8/16 carries a percentage but 8/9 does not, and for
    // class 15 codes 18 and 19 do while 17 does not.
    struct Progress {
        uint16_t cls, code;
        bool appended;
    } progress[] = {{8, 16, true},  {11, 9, true},  {18, 9, true},  {12, 12, true},
                    {15, 18, true}, {15, 19, true}, {27, 11, true}, {3, 9, true},
                    {8, 9, false},  {15, 17, false}, {4, 6, false}};
    event[17] = 42;
    for (const Progress& p : progress) {
        std::memcpy(event + 12, &p.code, 2);
        std::memcpy(event + 14, &p.cls, 2);
        // The percentage is appended in place, so the text has to be restored for each row.
        std::strcpy(text, "Rebuild");
        // The 99 shows that the length is left alone when nothing is appended.
        uint32_t length = 99;
        decod_appendEventPercentString(text, &length, event);
        EXPECT_STREQ(text, p.appended ? "Rebuild 42%" : "Rebuild") << p.cls << "/" << p.code;
        // The length counts the terminator: "Rebuild 42%" has 11 characters and gives 12.
        EXPECT_EQ(length, p.appended ? 12u : 99u) << p.cls << "/" << p.code;
    }
}

TEST(ArrayHealth, DeadOrMissingDrives) {
    // Status words: state in bits 24-31, configuration in bits 0-7, bit 21
    // present, bit 22 accessible.
    const struct {
        // In 0x03600001 the top byte 3 is the state, 0x60 sets bits 21 and 22, and the low byte 1
        // marks a configured member. Only members are judged by their state.
        uint32_t word;
        int expected;
    } cases[] = {
        {0x01600001, 0},  // online member
        {0x02600001, 1},  // missing member
        {0x03600001, 1},  // offline member
        {0x08600001, 0},  // rebuilding member
        {0x00600001, 1},  // state 0 reads offline
        {0x02600000, 0},  // unconfigured: its state is not looked at
        {0x02600008, 0},  // stale configuration
        {0x02600010, 0},  // pass-through
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decod_bPDDeadOrMissing(c.word), c.expected) << std::hex << c.word;
    }
}

// A logical drive entry of LEVEL with one axle record per member count.
std::vector<uint8_t> logicalDrive(uint8_t level, std::initializer_list<uint16_t> axles) {
    // The fixed part takes 136 bytes, with the level at byte 12 and the axle count at byte 68. The
    // axle records follow directly.
    std::vector<uint8_t> entry(136, 0);
    entry[12] = level;
    const auto count = static_cast<uint16_t>(axles.size());
    std::memcpy(&entry[68], &count, 2);
    uint16_t number = 0;
    for (const uint16_t members : axles) {
        // An axle record is 24 bytes plus 48 per member, so two axles of three drives make an
        // entry of 136 + 2 x 168 = 472 bytes. The member parts stay zero, because the drive states
        // are passed separately.
        std::vector<uint8_t> axle(24 + 48 * members, 0);
        std::memcpy(&axle[0], &number, 2);
        std::memcpy(&axle[2], &members, 2);
        entry.insert(entry.end(), axle.begin(), axle.end());
        ++number;
    }
    return entry;
}

TEST(ArrayHealth, NonRecoverableLogicalDrives) {
    // The online and missing member words from the drive test above.
    constexpr uint32_t ok = 0x01600001, gone = 0x02600001;
    struct Case {
        const char* name;
        uint8_t level;
        std::initializer_list<uint16_t> axles;
        // One status word per drive, axle after axle. For RAID10 with axles {2, 2}, drive 0 is
        // mirrored by drive 2 and drive 1 by drive 3. Losing 0 and 3 is survivable, while losing 1
        // and 3 is not. With only two words given, the mirror of drive 0 is unknown and the array
        // is not called lost.
        std::vector<uint32_t> members;
        int expected;
    } cases[] = {
        {"RAID10 one of each pair", 0x10, {2, 2}, {gone, ok, ok, gone}, 0},
        {"RAID10 both of a pair", 0x10, {2, 2}, {ok, gone, ok, gone}, 1},
        {"RAID10 mirror not given", 0x10, {2, 2}, {gone, ok}, 0},
        {"RAID1E neighbours", 0x5F, {4}, {ok, gone, gone, ok}, 1},
        {"RAID1E last with first", 0x5F, {4}, {gone, ok, ok, gone}, 1},
        {"RAID1E apart", 0x5F, {4}, {gone, ok, gone, ok}, 0},
        {"RAID0 one lost", 0x00, {3}, {ok, gone, ok}, 1},
        {"RAID5 one lost", 0x05, {3}, {ok, gone, ok}, 0},
        {"RAID5 two lost", 0x05, {3}, {gone, gone, ok}, 1},
        {"RAID50 one in each axle", 0x50, {3, 3}, {gone, ok, ok, ok, ok, gone}, 0},
        {"RAID50 two in one axle", 0x50, {3, 3}, {ok, ok, ok, gone, ok, gone}, 1},
        {"RAID6 two lost", 0x06, {4}, {gone, gone, ok, ok}, 0},
        {"RAID60 three in one axle", 0x60, {4, 4}, {ok, ok, ok, ok, gone, gone, gone, ok}, 1},
        {"RAID3 not judged", 0x03, {3}, {gone, gone, gone}, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> entry = logicalDrive(c.level, c.axles);
        // Losses are counted per axle: one is tolerated for levels 5 and 50, two for 6 and 60,
        // none for 0. RAID1E instead fails when two neighbours are gone, with the last drive next
        // to the first.
        EXPECT_EQ(decod_bNonRecoverableLD(entry.data(), static_cast<uint32_t>(entry.size()),
                                          c.members.data(), static_cast<uint32_t>(c.members.size())),
                  c.expected)
            << c.name;
    }
    // The second axle record does not fit the entry: its drives are not judged.
    std::vector<uint8_t> cut = logicalDrive(0x50, {3, 3});
    // Both lost drives belong to the second axle, so the verdict depends on whether that axle
    // record is read.
    const std::vector<uint32_t> members = {ok, ok, ok, gone, gone, ok};
    EXPECT_EQ(decod_bNonRecoverableLD(cut.data(), static_cast<uint32_t>(cut.size()), members.data(), 6), 1);
    EXPECT_EQ(decod_bNonRecoverableLD(cut.data(), static_cast<uint32_t>(cut.size() - 1), members.data(), 6), 0);
    // 135 bytes is one less than the fixed part of the entry, so no axle is looked at and the
    // result is 0.
    EXPECT_EQ(decod_bNonRecoverableLD(cut.data(), 135, members.data(), 6), 0);
}

}  // namespace
