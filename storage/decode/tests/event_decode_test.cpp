// Event decoders: counting event replies, device texts by class, the
// event-specific texts and how they fit the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "reply_fixture.h"
#include "tidecore/decode_event.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::Bytes;
using decode_test::Reply;

// Fields not passed in stay zero, so a test that needs event data has to put the bytes into the
// record itself.
EventRecord event(uint16_t eventClass, uint16_t code, uint16_t device = 0, uint8_t controller = 0) {
    EventRecord record{};
    record.er_u16EventClass = eventClass;
    record.er_u16EventCode = code;
    record.er_u16DeviceId = device;
    record.er_u8ControllerId = controller;
    return record;
}

TEST(EventCount, WholeRecordsOfAValidReply) {
    struct Case {
        const char* name;
        // The size the reply claims for its data, without the 64-byte header. In the last row,
        // 0xFFFFFFC0 + 64 is exactly 2^32, which would wrap to 0 in 32 bits and seem to fit any
        // buffer.
        uint32_t dataSize;
        // The size of the whole buffer, header included: two 64-byte records need 64 + 128 = 192,
        // and 191 is refused. This check comes before the one for whole records, as the row with
        // 100 bytes in a buffer of 150 shows.
        uint32_t bufferSize;
        uint32_t expected;
        uint32_t count;
    } cases[] = {
        {"two records", 128, 192, 0, 2},
        {"empty reply", 0, 64, 0, 0},
        {"100 bytes is not whole records", 100, 192, I2_RC_INVALID_DATA_BUFFER, 0},
        {"data beyond the buffer beats the multiple", 100, 150, I2_RC_BUFFER_IS_TOO_SMALL, 0},
        {"data beyond the buffer", 128, 191, I2_RC_BUFFER_IS_TOO_SMALL, 0},
        {"buffer without a whole header", 0, 63, I2_RC_BUFFER_IS_TOO_SMALL, 0},
        {"data size near 2^32 does not wrap", 0xFFFFFFC0u, 192, I2_RC_BUFFER_IS_TOO_SMALL, 0},
    };
    Reply reply;
    reply.add(Bytes(128));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply.setDataSize(c.dataSize);
        uint32_t count = 77;
        EXPECT_EQ(decod_getBufferCountEventInfo(reply.data(), c.bufferSize, &count), c.expected);
        // On an error the count keeps its preset 77, so a caller must look at the result first.
        EXPECT_EQ(count, c.expected == 0 ? c.count : 77u);
    }
    reply.setDataSize(128);
    uint32_t count = 0;
    EXPECT_EQ(decod_getBufferCountEventInfo(nullptr, 192, &count), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(decod_getBufferCountEventInfo(reply.data(), 192, nullptr), I2_RC_INVALID_PARAMETER);
}

// Most device ids count from zero and are shown plus one, but LD, DA and Spare show the id as it
// is. Class 7 also looks at the code: 0xA0 to 0xBF name a channel, and the neighbours 0x9F and
// 0xC0 a port. Id 0xFFFF becomes 65536 there, so the sum needs more than 16 bits, while for a
// drive it means an unknown id. Classes without a name print the class in hex and the raw id.
TEST(EventDeviceText, ByClass) {
    struct Case {
        EventRecord record;
        const char* text;
    } cases[] = {
        {event(1, 0, 0), "BAT 1"},
        {event(2, 0, 1), "BBU 2"},
        {event(3, 9, 4), "LD 4"},
        {event(35, 0, 0), "LD 0"},
        {event(4, 0, 9, 1), "Ctrl 2"},
        {event(31, 0, 9, 0), "Ctrl 1"},
        {event(5, 0, 2), "Fan 3"},
        {event(6, 0, 0), "SEP 1"},
        {event(7, 0xA0, 1, 1), "Ch 2 Ctrl 2"},
        {event(7, 0xBF, 0, 0), "Ch 1 Ctrl 1"},
        {event(7, 0xC0, 3, 0), "Port 4 Ctrl 1"},
        {event(7, 0x9F, 0xFFFF, 255), "Port 65536 Ctrl 256"},  // the longest text
        {event(10, 0, 2), "DA 2"},
        {event(27, 11, 5), "DA 5"},
        {event(11, 9, 3), "Subsys"},
        {event(17, 0, 3), "Subsys"},
        {event(13, 20, 0), "PD 1"},
        {event(13, 20, 0xFFFF), "PD (Unknown ID)"},
        {event(16, 1, 6), "PD 7"},
        {event(14, 0, 0), "PSU 1"},
        {event(20, 0, 1), "BEPort 2"},
        {event(26, 0, 0), "Blower 1"},
        {event(29, 0, 3), "Spare 3"},
        {event(30, 0, 0), "Sensor 1"},
        {event(33, 0, 0), "UPS 1"},
        {event(25, 0, 0), "RES"},
        {event(36, 0, 0), "SW"},
        {event(34, 0, 7), "0x22-7"},
        {event(0, 0, 1), "0x0-1"},
        {event(40, 0, 1), "0x28-1"},
        {event(0xFFFF, 0, 0xFFFF), "0xFFFF-65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The size must cover the longest text, which has 19 characters, and its terminator.
        char text[EVENT_DEVICE_TEXT_SIZE];
        EXPECT_EQ(decod_getStringEventDeviceId(text, &c.record), static_cast<int>(strlen(c.text)));
        EXPECT_STREQ(text, c.text);
    }

    const EventRecord drive = event(13, 0, 41);
    char text[8] = "xxxxxxx";
    EXPECT_EQ(decod_getStringEventDeviceIdEx(text, 6, &drive), 0u);  // "PD 42" and its terminator
    EXPECT_STREQ(text, "PD 42");
    // When the terminator doesn't fit, the text is emptied instead of being cut, so a caller never
    // shows half an id.
    EXPECT_EQ(decod_getStringEventDeviceIdEx(text, 5, &drive), I2_RC_BUFFER_IS_TOO_SMALL);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(decod_getStringEventDeviceIdEx(nullptr, 5, &drive), I2_RC_INVALID_PARAMETER);
}

TEST(EventInfoText, ByClassAndCode) {
    // Works on a copy of the record and writes event data at byte offsets into it, so these tests
    // depend on the record's layout and not on field names.
    auto withData = [](EventRecord record, std::initializer_list<std::pair<int, uint8_t>> bytes) {
        auto* raw = reinterpret_cast<uint8_t*>(&record);
        for (const auto& [at, value] : bytes) raw[at] = value;
        return record;
    };
    // Bytes 16 to 19 hold the block address with the highest byte first, 20 to 35 the command
    // block, and 36 to 38 the three sense values. Class 13 with code 20 has its sense values at 24
    // to 26 instead, so the code decides where to read.
    EventRecord badBlock = withData(event(13, 15), {{16, 0x00}, {17, 0x12}, {18, 0x34}, {19, 0x56},
                                                    {36, 0x03}, {37, 0x11}, {38, 0x00}});
    // Rising values show each of the 16 positions in the text, so a shifted or reversed copy would
    // be seen.
    for (int i = 0; i < 16; ++i) reinterpret_cast<uint8_t*>(&badBlock)[20 + i] = static_cast<uint8_t>(0xA0 + i);
    struct Case {
        EventRecord record;
        const char* text;
    } cases[] = {
        {withData(event(3, 9), {{17, 42}}), "42%"},
        {withData(event(11, 9), {{17, 100}}), "100%"},
        {withData(event(8, 16), {{17, 7}}), "7%"},
        {withData(event(12, 12), {{17, 0}}), "0%"},
        {withData(event(18, 7), {{17, 99}}), "99%"},
        {withData(event(15, 18), {{17, 10}, {18, 20}}), "PD 10% LD 20%"},
        {withData(event(15, 19), {{17, 1}, {18, 2}}), "PD 1% LD 2%"},
        {withData(event(27, 11), {{17, 50}, {18, 25}}), "PD 50% LD 25%"},
        {withData(event(13, 20), {{24, 0x03}, {25, 0x11}, {26, 0x0A}}),
         "Sense key 0x03 ASC 0x11 ASCQ 0x0A"},
        {badBlock,
         "Bad LBA 0x00123456 CDB 0xA0A1A2A3A4A5A6A7A8A9AAABACADAEAF Sense Key 0x03 ASC 0x11 ASCQ 0x00"},
        {withData(event(3, 8), {{17, 42}}), ""},   // another code of a progress class
        {withData(event(9, 9), {{17, 42}}), ""},   // code 9 of a class without progress
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[EVENT_INFO_TEXT_SIZE];
        // The size goes in as the room available and comes back as the bytes used, terminator
        // included: 4 for 42% and 1 for an event without a specific text, which is a success and
        // not an error.
        uint32_t size = sizeof text;
        EXPECT_EQ(decod_getStringEventInfo(text, &size, &c.record), 0u);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(size, strlen(c.text) + 1);
    }
}

// A text that doesn't fit is never cut: the buffer is emptied and the size left as it was. With
// size 0 there is no room even for a terminator, so the buffer must not be touched at all.
TEST(EventInfoText, FitsTheCallersBufferOrLeavesItEmpty) {
    EventRecord progress = event(3, 9);
    reinterpret_cast<uint8_t*>(&progress)[17] = 42;  // "42%"
    const EventRecord plain = event(9, 1);
    struct Case {
        const char* name;
        const EventRecord* record;
        uint32_t size;
        uint32_t expected;
        const char* text;
        uint32_t sizeAfter;
    } cases[] = {
        {"exact fit", &progress, 4, 0, "42%", 4},
        {"one byte short", &progress, 3, I2_RC_BUFFER_IS_TOO_SMALL, "", 3},
        {"no room at all is left untouched", &progress, 0, I2_RC_BUFFER_IS_TOO_SMALL, "zzzz", 0},
        {"no specific text", &plain, 1, 0, "", 1},
        {"no specific text, no room", &plain, 0, I2_RC_BUFFER_IS_TOO_SMALL, "zzzz", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char text[8] = "zzzz";
        // A copy, because the call writes the size back and the table is to stay as it is.
        uint32_t size = c.size;
        EXPECT_EQ(decod_getStringEventInfo(text, &size, c.record), c.expected);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(size, c.sizeAfter);
    }
    uint32_t size = 8;
    EXPECT_EQ(decod_getStringEventInfo(nullptr, &size, &plain), I2_RC_INVALID_PARAMETER);
}

TEST(EventTimeStamp, UtcAndLocal) {
    char text[48];
    EXPECT_EQ(decod_getStringEventTimeStamp(text, 0), 0u);
    EXPECT_STREQ(text, "Jan 1, 1970 00:00:00");
    // The largest 32-bit value must be read as unsigned; as a signed number it would be one second
    // before 1970.
    EXPECT_EQ(decod_getStringEventTimeStamp(text, 0xFFFFFFFFu), 0u);
    EXPECT_STREQ(text, "Feb 7, 2106 06:28:15");
    EXPECT_EQ(decod_getStringEventLocalTimeStamp(text, 86400), 0u);
    // Local time depends on the machine's zone. One day after the epoch is still in 1970 in any
    // zone, so the test checks the year and nothing else.
    EXPECT_NE(std::string(text).find(", 1970 "), std::string::npos);
}

TEST(EventLocation, ReadableLogs) {
    for (uint32_t location : {1u, 2u, 4u}) EXPECT_EQ(decod_validateEventLocation(location), 0u);
    // The accepted values are single bits. 3, the two lowest together, is refused, so logs can't
    // be combined in one request.
    for (uint32_t location : {0u, 3u, 5u}) {
        EXPECT_EQ(decod_validateEventLocation(location), I2_RC_INVALID_EVENT_LOCATION);
    }
}

}  // namespace
