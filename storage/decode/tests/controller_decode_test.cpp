// Controller records: counting and locating over tagged pages, association
// counts, the status lists and the enumerated field texts.
#include <gtest/gtest.h>

#include <string>

#include "reply_fixture.h"
#include "tidecore/decode_controller.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::Reply;

// Builds replies as raw bytes, hands them to the controller decoders and checks the codes, counts,
// record addresses and texts that come back. A reply is a 64-byte header followed by data, for
// controllers a run of tagged records. The locators turn a reply, an id and a page into a record
// pointer, and the status functions then work from that pointer alone. The last tests need no
// reply: they check texts for codes and codes for texts.
constexpr uint16_t kInfoPage0Length = 1048 - 4;

// A controller information reply: controller 0 with pages 0 and 1,
// controller 1 with page 0, controller 3 with page 0; zero-filled records.
struct CtrlReply : Reply {
    // Offsets rather than pointers, because adding a record grows the byte storage and may move
    // it; at() makes the address once the reply is complete.
    size_t ctrl0, ctrl0page1, ctrl1, ctrl3;
    CtrlReply() {
        // The length given for a record leaves out its first 4 bytes: 1044 makes a record of 1048
        // bytes, and 140 below makes one of 144.
        ctrl0 = tagged(0, 0, kInfoPage0Length, 0);
        ctrl0page1 = tagged(1, 0, 140, 0);
        ctrl1 = tagged(0, 1, kInfoPage0Length, 0);
        ctrl3 = tagged(0, 3, kInfoPage0Length, 0);
    }
    const uint8_t* at(size_t offset) const { return bytes.data() + offset; }
};

TEST(ControllerRecords, CountAndLocateByPageWithNextAndPreciseSemantics) {
    CtrlReply reply;
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountCtrlInfo(reply.data(), reply.size(), &count), I2_RC_NO_ERROR);
    // Four records yield 3, since controller 0 counts once although it has two pages.
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(decod_getBufferCountCtrlSettings(reply.data(), reply.size(), &count),
              I2_RC_NO_ERROR);
    EXPECT_EQ(count, 3u);

    // "Next" semantics: the last id found plus 1 walks every controller of page 0.
    std::vector<size_t> walked;
    const uint8_t* record = nullptr;
    // The start ids run 0, 1, 2, 4: asking for 2 lands on controller 3, and asking for 4 finds
    // nothing and ends the loop.
    for (uint32_t id = 0;
         decod_locateBufferCtrlInfo(reply.data(), reply.size(), static_cast<uint16_t>(id), 0,
                                    &record) == I2_RC_NO_ERROR;) {
        walked.push_back(static_cast<size_t>(record - reply.data()));
        // Byte 4 of a record holds the controller id. The sum is wider than that byte, so id 255
        // would give 256 and not wrap to 0, which would restart the walk.
        id = record[4] + 1u;
    }
    EXPECT_EQ(walked, (std::vector<size_t>{reply.ctrl0, reply.ctrl1, reply.ctrl3}));

    ASSERT_EQ(decod_locateBufferCtrlInfo(reply.data(), reply.size(), 0, 1, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(record, reply.at(reply.ctrl0page1));
    EXPECT_EQ(decod_locateBufferCtrlInfo(reply.data(), reply.size(), 1, 1, &record),
              I2_RC_NOT_FOUND);
    EXPECT_EQ(record, reply.at(reply.ctrl0page1)) << "a failed locate leaves the pointer";

    ASSERT_EQ(decod_locateBufferCtrlInfo(reply.data(), reply.size(), 2, 0, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(record, reply.at(reply.ctrl3));
    // The same request as above, but the precise form accepts no higher id in place of 2.
    EXPECT_EQ(decod_locateBufferCtrlInfoPrecise(reply.data(), reply.size(), 2, 0, &record),
              I2_RC_NOT_FOUND);
    ASSERT_EQ(decod_locateBufferCtrlInfoPrecise(reply.data(), reply.size(), 3, 0, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(record, reply.at(reply.ctrl3));
    ASSERT_EQ(decod_locateBufferCtrlSettings(reply.data(), reply.size(), 1, 0, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(record, reply.at(reply.ctrl1));
}

TEST(ControllerRecords, ValidationCodes) {
    CtrlReply reply;
    const uint8_t* record = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(decod_locateBufferCtrlInfo(nullptr, reply.size(), 0, 0, &record),
              I2_RC_INVALID_PARAMETER);
    // A size one byte short is refused even though the record asked for lies wholly within it.
    EXPECT_EQ(decod_locateBufferCtrlInfo(reply.data(), reply.size() - 1, 0, 0, &record),
              I2_RC_INVALID_DATA_BUFFER);
    EXPECT_EQ(decod_locateBufferCtrlInfo(reply.data(), reply.size(), 0, 0, nullptr),
              I2_RC_INVALID_PARAMETER);
    // The settings locator names a null output a program error, after the buffer checks.
    EXPECT_EQ(decod_locateBufferCtrlSettings(reply.data(), reply.size(), 0, 0, nullptr),
              I2_RC_PROGRAM_ERROR);
    // 63 bytes is one short of the header. The buffer error wins over the null output, which pins
    // the order of the checks.
    EXPECT_EQ(decod_locateBufferCtrlSettings(reply.data(), 63, 0, 0, nullptr),
              I2_RC_INVALID_DATA_BUFFER);
    EXPECT_EQ(decod_getBufferCountCtrlInfo(reply.data(), reply.size(), nullptr),
              I2_RC_INVALID_PARAMETER);

    Reply empty;
    ASSERT_EQ(decod_getBufferCountCtrlInfo(empty.data(), empty.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(decod_locateBufferCtrlInfo(empty.data(), empty.size(), 0, 0, &record),
              I2_RC_NOT_FOUND);

    // A first record of length 0 counts no controller of its own.
    Reply zeroFirst;
    zeroFirst.tagged(0, 0, 0);
    // Only controller 5 is counted; the zero length before it does not end the walk.
    zeroFirst.tagged(0, 5, 8);
    ASSERT_EQ(decod_getBufferCountCtrlInfo(zeroFirst.data(), zeroFirst.size(), &count),
              I2_RC_NO_ERROR);
    EXPECT_EQ(count, 1u);
}

TEST(ControllerRecords, AssociationCounts) {
    Reply reply;
    // No tagged records here: a 32-bit entry count at 64, then 24-byte entries at 68 and 92, each
    // starting with a 16-bit id and its 16-bit count. The bytes are sized by hand, so the data
    // size is synced after the resize.
    reply.bytes.resize(64 + 4 + 2 * 24, 0);
    reply.syncDataSize();
    reply.put<uint32_t>(64, 2);
    reply.put<uint16_t>(68, 7);
    reply.put<uint16_t>(70, 3);
    reply.put<uint16_t>(92, 9);
    reply.put<uint16_t>(94, 11);
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountAssnInfo(reply.data(), reply.size(), 9, &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 11u);
    ASSERT_EQ(decod_getBufferCountAssnInfo(reply.data(), reply.size(), 7, &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(decod_getBufferCountAssnInfo(reply.data(), reply.size(), 8, &count), I2_RC_NOT_FOUND);
    // A null buffer or output gives "not found" here, where decod_getBufferCountCtrlInfo reports a
    // null output as an invalid parameter.
    EXPECT_EQ(decod_getBufferCountAssnInfo(nullptr, reply.size(), 7, &count), I2_RC_NOT_FOUND);
    EXPECT_EQ(decod_getBufferCountAssnInfo(reply.data(), reply.size(), 7, nullptr),
              I2_RC_NOT_FOUND);
    // An entry count beyond the data reads only the entries that are there.
    reply.put<uint32_t>(64, 1000);
    ASSERT_EQ(decod_getBufferCountAssnInfo(reply.data(), reply.size(), 9, &count), I2_RC_NO_ERROR);
    // The 51 data bytes are 4 for the entry count, 24 for the first entry and 23 of the second. An
    // entry lacking even its last byte is not used, although its id and count are still within the
    // data.
    reply.setDataSize(4 + 24 + 23);  // the second entry cut off
    EXPECT_EQ(decod_getBufferCountAssnInfo(reply.data(), reply.size(), 9, &count), I2_RC_NOT_FOUND);
}

TEST(ControllerStatus, StateActivitiesAndOrphanWatermark) {
    struct Case {
        const char* name;
        // Signed, since negative states name conditions of their own. 0 and 1 both read as OK, and
        // a value with no meaning, such as 7, becomes 0x0000.
        int8_t state;
        uint16_t activityCount;  // in the last of the nine counts
        uint8_t orphan;
        // Fixed positions for state, background activity and orphan watermark; 0xFFFF marks an
        // empty one.
        std::vector<uint16_t> slots;
        // The one status that stands for the whole record. Only an OK state gives way to the
        // extras, the orphan watermark before the activity: 0x0002, 0x8097, 0x8096 gives 0x8096.
        // Not Present stays 0x8009 although activities are running.
        uint16_t single;
        const char* text;
        const char* listText;
    } cases[] = {
        {"OK with everything", 0, 1, 1, {0x0002, 0x8097, 0x8096}, 0x8096, "Orphan Watermark",
         "OK, BGA Running, Orphan Watermark"},
        {"OK with activity", 1, 2, 0, {0x0002, 0x8097, 0xFFFF}, 0x8097, "BGA Running",
         "OK, BGA Running"},
        {"plain OK", 1, 0, 0, {0x0002, 0xFFFF, 0xFFFF}, 0x0002, "OK", "OK"},
        {"not present stays", -4, 3, 0, {0x8009, 0x8097, 0xFFFF}, 0x8009, "Not Present",
         "Not Present, BGA Running"},
        {"shutdown", -3, 0, 0, {0x809A, 0xFFFF, 0xFFFF}, 0x809A, "Shutdown", "Shutdown"},
        {"not accessible", -2, 0, 1, {0x8099, 0xFFFF, 0x8096}, 0x8099, "Not Accessible",
         "Not Accessible, Orphan Watermark"},
        {"unknown state", -1, 0, 0, {0x0000, 0xFFFF, 0xFFFF}, 0x0000, "Unknown", "Unknown"},
        {"maintenance", 2, 0, 0, {0x8098, 0xFFFF, 0xFFFF}, 0x8098, "Maintenance", "Maintenance"},
        {"other state", 7, 0, 0, {0x0000, 0xFFFF, 0xFFFF}, 0x0000, "Unknown", "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CtrlReply reply;
        reply.put<int8_t>(reply.ctrl0 + 903, c.state);
        reply.put<uint16_t>(reply.ctrl0 + 640, c.activityCount);
        reply.put<uint8_t>(reply.ctrl0 + 777, c.orphan);
        const uint8_t* record = reply.at(reply.ctrl0);
        uint16_t slots[3];
        uint32_t slotCount = 0;
        ASSERT_EQ(decod_getCtrlOpStatusEx(record, slots, &slotCount), I2_RC_NO_ERROR);
        // The count is 3 even when slots are empty, so a reader has to skip 0xFFFF and can't take
        // the count as the number of statuses that apply.
        EXPECT_EQ(slotCount, 3u);
        EXPECT_EQ(std::vector<uint16_t>(slots, slots + 3), c.slots);
        uint16_t single = 0;
        ASSERT_EQ(decod_getCtrlOpStatus(record, &single), I2_RC_NO_ERROR);
        EXPECT_EQ(single, c.single);
        char text[96];
        EXPECT_EQ(decod_getStringCtrlOpStatus(text, record),
                  static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(text, c.text);
        decod_getStringCtrlOpStatusEx(text, record);
        // The list text joins the filled slots and passes over empty ones: 0x8099, 0xFFFF, 0x8096
        // gives "Not Accessible, Orphan Watermark".
        EXPECT_STREQ(text, c.listText);
    }
}

TEST(ControllerStatus, OverallRaidStatus) {
    struct Case {
        // 0 and 5 share the text "Unknown" but not the status: 0 maps to 0x0000, while 5 has no
        // mapping and gives 0xFFFF, the number that also marks an empty slot.
        uint8_t value;
        uint16_t status;
        const char* text;
    } cases[] = {{0, 0x0000, "Unknown"}, {1, 0x0002, "OK"},       {2, 0x8032, "Critical"},
                 {3, 0x8033, "Offline"}, {4, 0x0003, "Degraded"}, {5, 0xFFFF, "Unknown"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CtrlReply reply;
        reply.put<uint8_t>(reply.ctrl1 + 325, c.value);
        const uint8_t* record = reply.at(reply.ctrl1);
        uint16_t status = 0x1234;
        EXPECT_EQ(decod_getCtrlOverallRaidStatus(record, &status), c.status);
        EXPECT_EQ(status, c.status);
        uint16_t slots[3];
        uint32_t count = 0;
        ASSERT_EQ(decod_getCtrlOverallRaidStatusEx(record, slots, &count), I2_RC_NO_ERROR);
        EXPECT_EQ(std::vector<uint16_t>(slots, slots + 3),
                  (std::vector<uint16_t>{c.status, 0xFFFF, 0xFFFF}));
        char text[32];
        decod_getStringCtrlOverallRaidStatus(text, record);
        EXPECT_STREQ(text, c.text);
    }
}

// A record whose length stops short of a field never has that field read:
// the bytes behind it belong to the next record.
TEST(ControllerStatus, FieldsBeyondTheRecordLengthAreNotRead) {
    Reply reply;
    const size_t shortRecord = reply.tagged(1, 0, 140, 0);  // page 1: 144 bytes
    const size_t next = reply.tagged(0, 1, kInfoPage0Length, 0);
    // The next record starts 144 bytes after the short one, so byte 325 counted from the short
    // record is byte 181 of the next. A decoder that ignored the length would report Critical from
    // it, and Not Present from byte 903.
    reply.put<uint8_t>(next + 325 - 144, 2);  // would be byte 325 of the short record
    reply.put<int8_t>(next + 903 - 144, -4);
    const uint8_t* record = reply.data() + shortRecord;
    uint16_t slots[3] = {1, 1, 1};
    uint32_t count = 0;
    uint16_t status = 7;
    EXPECT_EQ(decod_getCtrlOpStatusEx(record, slots, &count), I2_RC_INVALID_DATA_BUFFER);
    // The preset 1 shows that a failed call leaves the slots alone.
    EXPECT_EQ(slots[0], 1u);
    EXPECT_EQ(decod_getCtrlOpStatus(record, &status), I2_RC_INVALID_DATA_BUFFER);
    EXPECT_EQ(status, 7u);
    // 0xFFFF also comes back for an unmapped value such as 5, so the return value alone does not
    // tell the two cases apart; the Ex form gives an error code.
    EXPECT_EQ(decod_getCtrlOverallRaidStatus(record, &status), 0xFFFF);
    EXPECT_EQ(decod_getCtrlOverallRaidStatusEx(record, slots, &count),
              I2_RC_INVALID_DATA_BUFFER);
    char text[96] = "untouched";
    // The two text functions differ on a short record: this one writes "Unknown", while the list
    // form returns 0 and writes nothing, so its caller must check the result before using the
    // buffer.
    decod_getStringCtrlOpStatus(text, record);
    EXPECT_STREQ(text, "Unknown");
    std::strcpy(text, "untouched");
    EXPECT_EQ(decod_getStringCtrlOpStatusEx(text, record), 0);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(decod_getCtrlOpStatusEx(nullptr, slots, &count), I2_RC_INVALID_PARAMETER);

    // A record that just reaches byte 903 is read.
    Reply exact;
    // Length 900 plus the 4 uncounted bytes makes 904, so byte 903 is the last of the record.
    const size_t at = exact.tagged(0, 0, 900, 0);
    exact.put<int8_t>(at + 903, 2);
    ASSERT_EQ(decod_getCtrlOpStatusEx(exact.data() + at, slots, &count), I2_RC_NO_ERROR);
    EXPECT_EQ(slots[0], 0x8098);
}

TEST(ControllerTexts, EnumerationsAndTheirFallbacks) {
    struct Case {
        const char* (*text)(uint32_t);
        uint32_t code;
        const char* expected;
    } cases[] = {
        {decod_getStringCtrlCmdProtocol, 3, "SCSI-3"},
        {decod_getStringCtrlCmdProtocol, 0, "Unknown"},
        {decod_getStringControllerDebugLevel, 6, "Silent"},
        {decod_getStringControllerDebugLevel, 0x101, "Debug"},  // low 8 bits
        {decod_getStringControllerDebugLevel, 7, "Unknown"},
        {decod_getStringBgaRate, 0, "Low"},
        {decod_getStringBgaRate, 30, "Low"},
        {decod_getStringBgaRate, 31, "Medium"},
        {decod_getStringBgaRate, 70, "Medium"},
        {decod_getStringBgaRate, 100, "High"},
        {decod_getStringBgaRate, 101, "Unknown"},
        {decod_getStringCtrlCoercionMethod, 3, "TableRounding"},
        {decod_getStringCtrlCoercionMethod, 4, "Unknown"},
        {decod_getStringMigrationStorage, 1, "NVRAM"},
        {decod_getStringMigrationStorage, 2, "Unknown"},
        {decod_getStringMemoryType, 4, "DDR4 SDRAM"},
        {decod_getStringMemoryType, 0, "Unknown"},
        {decod_getStringFlashType, 2, "Flash Memory"},
        {decod_getStringFlashType, 3, "Unknown"},
        {decod_getStringNvramType, 1, "FRAM"},
        {decod_getStringMemoryECCType, 0, "NO ECC"},
        {decod_getStringMasterMode, 0, "Unknown"},
        {decod_getStringMasterMode, 3, "Slave"},
        {decod_getStringActiveMode, 2, "Passive"},
        {decod_getStringActiveMode, 3, "Unknown"},
        {decod_getStringRedundancyStatus, 2, "Critical"},
        {decod_getStringRedundancyType, 3, "Active-Active"},
        {decod_getStringRedundancyType, 0, "N/A"},
        {decod_getStringControllerRole, 0, "Secondary"},
        {decod_getStringControllerRole, 1, "Primary"},
        {decod_getStringReadinessStatus, 1, "Standby"},
        {decod_getStringReadinessStatus, 2, "N/A"},
        {decod_getStringLunmappingMethod, 0, "WWN Based"},
        {decod_getStringLunmappingMethod, 9, "N/A"},
        {decod_getStringPowerMgtSetting, 1, "Enable"},
        {decod_getStringPowerMgtSetting, 2, "Unknown"},
        {decod_getStringSGPIOType, 0, "Default/Generic"},
        {decod_getStringSGPIOType, 12, "Newtech 72603101A"},
        {decod_getStringSGPIOType, 13, "AMI 918"},
        {decod_getStringSGPIOType, 14, "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expected) + " of " + std::to_string(c.code));
        EXPECT_STREQ(c.text(c.code), c.expected);
    }
    EXPECT_STREQ(decod_getStringCtrlCacheLineSize(), "8KB");
    char text[16];
    // The first pair spells out its type because the list's element type can't be deduced from
    // bare braces. 0x103 reads as 3, so the higher bits are ignored.
    for (auto [code, expected] : {std::pair<uint32_t, const char*>{1, "Enabled"},
                                  {3, "Disabled"}, {2, "N/A"}, {0x103, "Disabled"}}) {
        EXPECT_EQ(decod_getStringCacheMirroring(text, code),
                  static_cast<int>(std::strlen(expected)));
        EXPECT_STREQ(text, expected);
    }
}

TEST(ControllerTexts, SettingsParsedFromText) {
    uint8_t value = 0xAA;
    EXPECT_EQ(decod_getControllerDebugLevel("wArNiNg", &value), I2_RC_NO_ERROR);
    EXPECT_EQ(value, 3);
    // Case is ignored but the whole word must match; a refused word leaves the earlier 3 in place.
    EXPECT_EQ(decod_getControllerDebugLevel("Warn", &value), I2_RC_INVALID_CONTROLLER_DEBUG_LEVEL);
    EXPECT_EQ(value, 3);
    // Medium is stored as 50, inside the 31 to 70 band that decod_getStringBgaRate names "Medium",
    // so the setting reads back as the same word.
    EXPECT_EQ(decod_getBgaRate("MEDIUM", &value), I2_RC_NO_ERROR);
    EXPECT_EQ(value, 50);
    EXPECT_EQ(decod_getBgaRate("Highest", &value), I2_RC_INVALID_SETTING_PARAMETERS);
    EXPECT_EQ(decod_getCtrlCoercionMethod("10gbtruncate", &value), I2_RC_NO_ERROR);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(decod_getCtrlCoercionMethod("", &value), I2_RC_INVALID_SETTING_PARAMETERS);
    EXPECT_EQ(decod_getMigrationStorage("nvram", &value), I2_RC_NO_ERROR);
    EXPECT_EQ(value, 1);
    // A null text is treated like an unknown word, whereas a null output has a code of its own.
    EXPECT_EQ(decod_getMigrationStorage(nullptr, &value), I2_RC_INVALID_SETTING_PARAMETERS);
    EXPECT_EQ(decod_getBgaRate("Low", nullptr), I2_RC_INVALID_PARAMETER);

    // A rate to be set must be 1 to 100. 0 is refused here, although decod_getStringBgaRate still
    // names it "Low".
    EXPECT_EQ(decod_validateBgaRate(0), I2_RC_INVALID_BACKGROUND_ACTIVITY_RATE);
    EXPECT_EQ(decod_validateBgaRate(1), I2_RC_NO_ERROR);
    EXPECT_EQ(decod_validateBgaRate(100), I2_RC_NO_ERROR);
    EXPECT_EQ(decod_validateBgaRate(101), I2_RC_INVALID_BACKGROUND_ACTIVITY_RATE);
}

}  // namespace
