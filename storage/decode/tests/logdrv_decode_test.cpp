// Logical drive records, status words, policies, RAID level names, sector
// sizes, serial numbers and names.
#include <gtest/gtest.h>

#include <string>

#include "reply_fixture.h"
#include "tidecore/decode_logdrv.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::Reply;

// These locators return the first record whose id reaches the one asked for, not just an equal
// one. Asking for 3 among ids 2 and 5 gives record 5, and a caller that needs an exact match must
// compare the id itself.
TEST(LogDrvRecords, CountAndLocateInfoAndSettings) {
    Reply info;
    info.fixed(2, 200);
    info.fixed(5, 200);
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountLogDrvInfo(info.data(), info.size(), &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 2u);
    const uint8_t* record = nullptr;
    ASSERT_EQ(decod_locateBufferLogDrvInfo(info.data(), info.size(), 3, &record), I2_RC_NO_ERROR);
    // Records begin at byte 64, so the second 200-byte record is at 264.
    EXPECT_EQ(record, info.data() + 64 + 200);
    // No id reaches 6, so the search runs off the end. Drive info and settings report this with
    // different codes.
    EXPECT_EQ(decod_locateBufferLogDrvInfo(info.data(), info.size(), 6, &record),
              I2_RC_LOGICAL_DRIVE_NOT_FOUND);

    Reply settings;
    settings.fixed(1, 112);
    settings.fixed(4, 112);
    ASSERT_EQ(decod_locateBufferLogDrvSettings(settings.data(), settings.size(), 2, &record),
              I2_RC_NO_ERROR);
    EXPECT_EQ(record, settings.data() + 64 + 112);
    EXPECT_EQ(decod_locateBufferLogDrvSettings(settings.data(), settings.size(), 5, &record),
              I2_RC_NOT_FOUND);

    // A reply without records counts as a failed search, not as a bad parameter, even for id 0.
    Reply empty;
    EXPECT_EQ(decod_locateBufferLogDrvInfo(empty.data(), empty.size(), 0, &record),
              I2_RC_LOGICAL_DRIVE_NOT_FOUND);
    EXPECT_EQ(decod_locateBufferLogDrvSettings(empty.data(), empty.size(), 0, &record),
              I2_RC_NOT_FOUND);
    EXPECT_EQ(decod_locateBufferLogDrvInfo(nullptr, 64, 0, &record), I2_RC_INVALID_PARAMETER);
    EXPECT_EQ(decod_locateBufferLogDrvInfo(info.data(), info.size(), 0, nullptr),
              I2_RC_INVALID_PARAMETER);
}

// The rows show how the word splits up. The top byte is the state, with 1 for OK, 2 critical, 4
// degraded and 0 offline. The second lowest byte is the activity, such as 1 for rebuilding or 4
// for initializing. Bits in the byte below the state add an extra condition, such as 0x10 for
// Transport Ready.
TEST(LogDrvStatus, ListAndOneText) {
    struct Case {
        uint32_t word;
        // Slot 0 is the state, slot 1 the activity and slot 2 the extra condition, with 0xFFFF for
        // an empty slot. For 0x010A0500 both 0x02 and 0x08 are set in the extra byte; one slot
        // cannot hold both, and Missing Watermark wins over PFA.
        std::vector<uint16_t> slots;
        // The single text picks one condition. Transport Ready beats an activity, and an activity
        // usually beats the state, but 0x02000600 gives Critical although it is synchronizing. PFA
        // shows when there is no activity.
        const char* text;
        // The list text names the filled slots in slot order, joined by commas.
        const char* listText;
    } cases[] = {
        {0x01000400, {0x0002, 0x8034, 0xFFFF}, "Initializing", "OK, Initializing"},
        {0x02000100, {0x8032, 0x8005, 0xFFFF}, "Rebuilding", "Critical, Rebuilding"},
        {0x04000100, {0x0003, 0x8005, 0xFFFF}, "Rebuilding", "Degraded, Rebuilding"},
        {0x02000000, {0x8032, 0xFFFF, 0xFFFF}, "Critical", "Critical"},
        {0x02000600, {0x8032, 0x8035, 0xFFFF}, "Critical", "Critical, Synchronizing"},
        {0x01100000, {0x0002, 0xFFFF, 0x8069}, "Transport Ready", "OK, Transport Ready"},
        {0x00100100, {0x8033, 0x8005, 0x8069}, "Transport Ready",
         "Offline, Rebuilding, Transport Ready"},
        {0x04000000, {0x0003, 0xFFFF, 0xFFFF}, "Degraded", "Degraded"},
        {0x01020000, {0x0002, 0xFFFF, 0x0005}, "PFA", "OK, PFA"},
        {0x010A0500, {0x0002, 0x8036, 0x8066}, "Redundancy Checking",
         "OK, Redundancy Checking, Missing Watermark"},
        {0x01000800, {0x0002, 0x800A, 0xFFFF}, "Migration Running", "OK, Migration Running"},
        {0x01000A00, {0x0002, 0x8037, 0xFFFF}, "Partial Synchoing", "OK, Partial Synchoing"},
        {0x01000300, {0x0002, 0xFFFF, 0xFFFF}, "OK", "OK"},
        {0x00000000, {0x8033, 0xFFFF, 0xFFFF}, "Offline", "Offline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        uint16_t slots[3];
        uint32_t count = 0;
        ASSERT_EQ(decod_getLogDrvOpStatus(c.word, slots, &count), I2_RC_NO_ERROR);
        // The count is 3 even when slots are empty, so a reader must skip 0xFFFF and not rely on
        // the count.
        EXPECT_EQ(count, 3u);
        EXPECT_EQ(std::vector<uint16_t>(slots, slots + 3), c.slots);
        char text[96];
        EXPECT_EQ(decod_getStringLogDrvOpStatus(text, c.word),
                  static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(text, c.text);
        decod_getStringLogDrvOpStatusEx(text, c.word);
        EXPECT_STREQ(text, c.listText);
    }
    EXPECT_EQ(decod_getLogDrvOpStatus(0, nullptr, nullptr), I2_RC_INVALID_PARAMETER);
}

// Initialized and initializing are separate facts: 0x01010400 has bit 0x00010000 for the first and
// activity 4 for the second, so both are 1. Bit 0x00040000 is the synchronized mark. State 3 is
// neither online nor critical and so falls to offline.
TEST(LogDrvStatus, StateAndActivityTests) {
    struct Case {
        uint32_t word;
        int online, critical, offline, initializing, rebuilding, initialized, synchronized;
    } cases[] = {
        {0x01010400, 1, 0, 0, 1, 0, 1, 0},
        {0x02040100, 0, 1, 0, 0, 1, 0, 1},
        {0x04000000, 0, 0, 1, 0, 0, 0, 0},  // degraded counts as offline
        {0x03000000, 0, 0, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        EXPECT_EQ(decod_isLogDrvOnline(c.word), c.online);
        EXPECT_EQ(decod_isLogDrvCritical(c.word), c.critical);
        EXPECT_EQ(decod_isLogDrvOffline(c.word), c.offline);
        EXPECT_EQ(decod_isLogDrvInitializing(c.word), c.initializing);
        EXPECT_EQ(decod_isLogDrvRebuilding(c.word), c.rebuilding);
        EXPECT_EQ(decod_isLogDrvInitialized(c.word), c.initialized);
        EXPECT_EQ(decod_isLogDrvSynchronized(c.word), c.synchronized);
        EXPECT_STREQ(decod_getStringLogDrvInitStatus(c.word), c.initialized ? "Yes" : "No");
        EXPECT_STREQ(decod_getStringLogDrvSyncStatus(c.word), c.synchronized ? "Yes" : "No");
    }
}

// Bit 0x01 is the write policy that was set and 0x10 the one in force, so 0x01 alone reads
// WriteBack but currently WriteThru. Bit 0x02 means read ahead, and 0x04 means no cache and
// overrides it, as in 0x07. The combined text follows the set policy, but the NoCache row ends in
// WThru although bit 0x01 is set.
TEST(LogDrvPolicies, TextsOfPolicyWords) {
    struct Case {
        uint32_t word;
        const char *write, *current, *read, *cache;
    } cases[] = {
        {0x00, "WriteThru", "WriteThru", "ReadCache", "RCache/WThru"},
        {0x01, "WriteBack", "WriteThru", "ReadCache", "RCache/WBack"},
        {0x02, "WriteThru", "WriteThru", "ReadAhead", "RAhead/WThru"},
        {0x13, "WriteBack", "WriteBack", "ReadAhead", "RAhead/WBack"},
        {0x07, "WriteBack", "WriteThru", "NoCache", "NoCache/WThru"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_STREQ(decod_getStringLogDrvWritePolicy(c.word), c.write);
        EXPECT_STREQ(decod_getStringLogDrvCurrentWritePolicy(c.word), c.current);
        EXPECT_STREQ(decod_getStringLogDrvReadPolicy(c.word), c.read);
        EXPECT_STREQ(decod_getStringLogDrvCachePolicy(c.word), c.cache);
    }
}

// Each parser may change just its own bits. Write policy touches 0x01, so 0x10 becomes 0x11 and
// the policy in force is kept. ReadAhead turns 0x05 into 0x03: 0x04 is cleared, 0x02 set and the
// write bit stays. Case does not matter, and a refused text leaves the word as it was.
TEST(LogDrvPolicies, PoliciesSetFromText) {
    struct Case {
        const char* text;
        bool write;  // the write policy parser, else the read policy parser
        uint32_t before, after, result;
    } cases[] = {
        {"writeback", true, 0x10, 0x11, I2_RC_NO_ERROR},
        {"WRITETHRU", true, 0x13, 0x12, I2_RC_NO_ERROR},
        {"WriteAround", true, 0x13, 0x13, I2_RC_INVALID_WRITE_POLICY},
        {"NoCache", false, 0x02, 0x06, I2_RC_NO_ERROR},  // read ahead kept
        {"readcache", false, 0x17, 0x11, I2_RC_NO_ERROR},
        {"ReadAhead", false, 0x05, 0x03, I2_RC_NO_ERROR},
        {"Read", false, 0x05, 0x05, I2_RC_INVALID_READ_POLICY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t word = c.before;
        EXPECT_EQ(c.write ? decod_getLogDrvWritePolicy(c.text, &word)
                          : decod_getLogDrvReadPolicy(c.text, &word),
                  c.result);
        EXPECT_EQ(word, c.after);
    }
    EXPECT_EQ(decod_getLogDrvWritePolicy("WriteBack", nullptr), I2_RC_INVALID_PARAMETER);
}

// Printing gives long names while parsing takes short ones, so the two are not inverses: code 5
// prints as RAID5, but that text is refused as input.
TEST(RaidLevelNames, LongNamesAndShortNameParse) {
    struct Name {
        uint32_t code;
        const char* longName;
    } names[] = {{0, "RAID0"},       {1, "RAID1"},   {3, "RAID3"},   {5, "RAID5"},
                 {6, "RAID6"},       {10, "JBOD"},   {11, "JBOD_INTERNAL"},
                 {16, "RAID10"},     {80, "RAID50"}, {81, "RAID51"}, {85, "RAID55"},
                 {95, "RAID1E"},     {96, "RAID60"}, {245, "RAID5p"}, {0xFFFF, "All"},
                 {0xFFFFFFFF, "Unknown"}, {2, "Unknown"}, {0x10000, "Unknown"}};
    // The code must be compared at its full 32 bits. Cut to 16, 0x10000 would print as RAID0 and
    // 0xFFFFFFFF as All.
    for (const Name& n : names) EXPECT_STREQ(decod_getStringRAIDLevel(n.code), n.longName);

    struct Parse {
        const char* text;
        uint32_t result;
        // Has no meaning in rows that fail; there the output must keep its old value.
        uint16_t code;
    } parses[] = {{"1e", I2_RC_NO_ERROR, 0x5F},      {"5P", I2_RC_NO_ERROR, 245},
                  {"jbod_int", I2_RC_NO_ERROR, 11},  {"60", I2_RC_NO_ERROR, 96},
                  {"0", I2_RC_NO_ERROR, 0},          {"All", I2_RC_INVALID_PARAMETER, 0},
                  {"RAID5", I2_RC_INVALID_PARAMETER, 0}, {"", I2_RC_INVALID_PARAMETER, 0},
                  {"Unknown", I2_RC_INVALID_PARAMETER, 0}};
    for (const Parse& p : parses) {
        SCOPED_TRACE(p.text);
        // A marker that no row expects, so an output written on failure would show.
        uint16_t code = 0xABCD;
        EXPECT_EQ(decod_getRAIDLevel(p.text, &code), p.result);
        EXPECT_EQ(code, p.result == I2_RC_NO_ERROR ? p.code : 0xABCD);
    }
    EXPECT_EQ(decod_getRAIDLevel(nullptr, nullptr), I2_RC_INVALID_PARAMETER);
}

TEST(LogDrvValues, SectorSizesSerialNumbersNamesAndVersions) {
    // Codes 1 to 4 double the size at each step from 512, and both directions must agree.
    for (auto [bytes, code] : {std::pair<uint32_t, uint8_t>{512, 1}, {1024, 2}, {2048, 3},
                               {4096, 4}}) {
        uint8_t c = 0;
        EXPECT_EQ(decod_getLogDrvSectorSizeCode(bytes, &c), I2_RC_NO_ERROR);
        EXPECT_EQ(c, code);
        uint32_t b = 0;
        EXPECT_EQ(decod_getLogDrvSectorSize(code, &b), I2_RC_NO_ERROR);
        EXPECT_EQ(b, bytes);
    }
    uint8_t code = 9;
    EXPECT_EQ(decod_getLogDrvSectorSizeCode(8192, &code), I2_RC_INVALID_LOGICAL_DRIVE_SECTOR_SIZE);
    EXPECT_EQ(decod_getLogDrvSectorSizeCode(0, &code), I2_RC_INVALID_LOGICAL_DRIVE_SECTOR_SIZE);
    // Neither refused size may touch the output, so the 9 set before is still there.
    EXPECT_EQ(code, 9);
    uint32_t size = 0;
    // Code 0 also reads as 512, though 512 bytes is written back as code 1. A size of 0 bytes, by
    // contrast, is an error.
    EXPECT_EQ(decod_getLogDrvSectorSize(0, &size), I2_RC_NO_ERROR);
    EXPECT_EQ(size, 512u);
    EXPECT_EQ(decod_getLogDrvSectorSize(5, &size), I2_RC_INVALID_LOGICAL_DRIVE_SECTOR_SIZE);

    uint8_t serial[20];
    // The pattern starts at 0x0A, which needs its leading zero printed, and the last byte is 19 x
    // 13 + 10 = 257, which wraps to 0x01. Both ends of the text therefore check two digits per
    // byte.
    for (int i = 0; i < 20; ++i) serial[i] = static_cast<uint8_t>(i * 13 + 0x0A);
    char text[41];
    EXPECT_EQ(decod_getStringLogDrvSerialNo(text, serial), 40);
    EXPECT_STREQ(text, "0A1724313E4B5865727F8C99A6B3C0CDDAE7F401");

    // One byte longer than the 32-byte name field, to hold a guard character after it.
    uint8_t name[33];
    std::memset(name, 'n', sizeof name);
    name[32] = 'X';  // the byte after the field is never copied
    // A full field has no terminator of its own, so the copy needs 32 characters plus one.
    char dst[33];
    EXPECT_EQ(decod_getStringLogDrvUserName(dst, name), 32);
    EXPECT_EQ(std::string(dst), std::string(32, 'n'));
    // Nine bytes cover the text, the zero inside it and the leftover after it. The copy must stop
    // at that zero, giving length 4.
    std::memcpy(name, "Data\0junk", 9);
    EXPECT_EQ(decod_getStringLogDrvUserName(dst, name), 4);
    EXPECT_STREQ(dst, "Data");

    uint8_t record[12] = {};
    // The version sits at bytes 8 to 11: one byte each for the first two parts, then a 16-bit
    // build with its low byte first, so 0x34, 0x12 is 0x1234.
    record[8] = 2;
    record[9] = 11;
    record[10] = 0x34;
    record[11] = 0x12;
    EXPECT_EQ(decod_isSameFwVersion(2, 11, 0x1234, record), 1);
    EXPECT_EQ(decod_isSameFwVersion(2, 11, 0x1235, record), 0);
    EXPECT_EQ(decod_isSameFwVersion(2, 12, 0x1234, record), 0);
    // A null record compares as different; the function returns a yes or no and has no error code
    // to give.
    EXPECT_EQ(decod_isSameFwVersion(2, 11, 0x1234, nullptr), 0);
}

}  // namespace
