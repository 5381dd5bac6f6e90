// Physical drive decoders: records of the information and settings replies,
// the status word, and the value texts.
#include <gtest/gtest.h>

#include <string>

#include "reply_fixture.h"
#include "tidecore/decode_phydrv.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::Bytes;
using decode_test::Reply;

// A tagged information record of PAGE for drive ID with LENGTH data bytes.
Bytes infoRecord(uint16_t page, uint16_t id, uint16_t length = 120) {
    // Data starts after a four-byte header, and LENGTH leaves that header out, so the default
    // record takes 124 bytes. That is why page 1 of drive 4 is expected at drive4 + 124 below.
    Bytes record(4 + length);
    record.u16(0, page).u16(2, length);
    // The drive id fills bytes 4 and 5, so it needs two data bytes. With LENGTH 1 the record ends
    // at byte 5 and writing the id would run past it.
    if (length >= 2) record.u16(4, id);
    return record;
}

// Bit 0 marks the array member, 0x01000000 online, 0x00200000 present and 0x00400000 accessible.
// The status table below drops one bit at a time: 0x01400001 reads as "Not Present" and 0x01200001
// as "Not usable".
constexpr uint32_t kOnlineMember = 0x01600001;  // array member, online, present, accessible

TEST(PhyDrvRecords, CountAndWalkStopAtATruncatedRecordAndSkipIdlessOnes) {
    Reply reply;
    const size_t drive1 = reply.add(infoRecord(0, 1));
    reply.add(infoRecord(1, 1));
    reply.add(infoRecord(0, 9, 1));  // too short to hold a drive id: skipped
    const size_t drive4 = reply.add(infoRecord(0, 4));
    reply.add(infoRecord(1, 4, 40));
    reply.add(infoRecord(0, 7));
    reply.truncate(10);  // drive 7's record runs past the data

    // Starts at a value no correct answer gives, so a call that succeeds without storing a count
    // is caught. Two is right: the page 0 records of drives 1 and 4 count, while their page 1
    // records, the record without an id and the truncated one do not.
    uint32_t count = 99;
    ASSERT_EQ(decod_getBufferCountPhyDrvInfo(reply.data(), reply.size(), &count), 0u);
    EXPECT_EQ(count, 2u);

    std::vector<size_t> walked;
    const uint8_t* record = nullptr;
    // The walk asks for a page 0 record whose id is at least the one given, and the loop ends on
    // the first nonzero result. From 0 it finds drive 1, from 2 it finds drive 4, and from 5 it
    // fails because drive 7 is cut off.
    for (uint32_t id = 0; decod_locateBufferPhyDrvInfo(reply.data(), reply.size(), id, 0,
                                                       &record) == 0;) {
        walked.push_back(static_cast<size_t>(record - reply.data()));
        // The id is stored low byte first. The sum is done in int, so an id of 0xFFFF would lead
        // on to 0x10000, which no 16-bit id matches, rather than wrap to 0 and start the walk
        // again.
        id = static_cast<uint32_t>(record[4] | record[5] << 8) + 1;
    }
    EXPECT_EQ(walked, (std::vector<size_t>{drive1, drive4}));

    // The precise flag picks the lookup: the precise one wants exactly this id, the other also
    // accepts a higher one. The offset in the last column is compared just for rows that expect
    // success.
    struct Case {
        const char* name;
        uint32_t id, page;
        bool precise;
        uint32_t expected;
        size_t at;
    } cases[] = {
        {"next from 2 finds drive 4", 2, 0, false, 0, drive4},
        {"page 1 of drive 4", 4, 1, true, 0, drive4 + 124},
        {"precise 2 is absent", 2, 0, true, I2_RC_PHYSICAL_DRIVE_NOT_FOUND, 0},
        {"truncated drive 7 is not found", 7, 0, true, I2_RC_PHYSICAL_DRIVE_NOT_FOUND, 0},
        {"the unknown id", 0xFFFFFFFFu, 0, true, I2_RC_PHYSICAL_DRIVE_NOT_FOUND, 0},
        {"an id above 16 bits", 0x10001, 0, false, I2_RC_PHYSICAL_DRIVE_NOT_FOUND, 0},
        {"precise page 5 is an invalid argument", 1, 5, true, I2_RC_INVALID_PARAMETER, 0},
        {"page 5 of the next walk is only absent", 1, 5, false, I2_RC_PHYSICAL_DRIVE_NOT_FOUND, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set afresh in each round, so a pointer found for an earlier row cannot pass for this
        // one.
        const uint8_t* found = nullptr;
        const uint32_t result =
            c.precise ? decod_locateBufferPhyDrvInfoPrecise(reply.data(), reply.size(), c.id, c.page, &found)
                      : decod_locateBufferPhyDrvInfo(reply.data(), reply.size(), c.id, c.page, &found);
        EXPECT_EQ(result, c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(found, reply.data() + c.at);
        } else {
            // A failed lookup must leave the caller with null, not with a pointer to some record
            // that nearly matched. As the pointer starts as null, the check holds whether the
            // function clears it or leaves it alone.
            EXPECT_EQ(found, nullptr);
        }
    }

    EXPECT_EQ(decod_getBufferCountPhyDrvInfo(nullptr, 64, &count), I2_RC_INVALID_PARAMETER);
    // A size one byte short of the reply is refused outright, even though complete records still
    // lie inside it. The truncated reply above is accepted because the size passed with it is the
    // reply's own.
    EXPECT_EQ(decod_getBufferCountPhyDrvInfo(reply.data(), reply.size() - 1, &count),
              I2_RC_INVALID_DATA_BUFFER);
    EXPECT_EQ(decod_locateBufferPhyDrvInfoPrecise(reply.data(), reply.size(), 1, 0, nullptr),
              I2_RC_INVALID_PARAMETER);
}

TEST(PhyDrvRecords, SettingsPagesByPageCode) {
    // Builds a reply holding one settings page, with the page code at data offset 0 and the drive
    // id at offset 8. Each field is written only if it fits: 8 data bytes leave out the id, 2
    // leave just the page code, and 0 leave neither.
    auto settings = [](uint16_t page, uint16_t id, size_t dataSize = 32) {
        Reply reply;
        Bytes data(dataSize);
        if (dataSize >= 2) data.u16(0, page);
        if (dataSize >= 10) data.u16(8, id);
        reply.add(data);
        return reply;
    };
    using Locate = uint32_t (*)(const void*, uint32_t, uint32_t, const uint8_t**);
    // The page data starts at reply offset 64. Most successes point 8 bytes further in, at 72, but
    // page 2 points at the page code itself, so its two-byte page is enough. The row with 8 data
    // bytes asks for id 0, which must not be found because the page ends where the id would begin.
    // All five locate functions share one signature, so a table column can hold them.
    struct Case {
        const char* name;
        Reply reply;
        Locate locate;
        uint32_t id;
        uint32_t expected;
        size_t at;
    } cases[] = {
        {"page 0 of drive 3", settings(0, 3), decod_locatePDPage0Settings, 3, 0, 72},
        {"page 0 of another drive", settings(0, 3), decod_locatePDPage0Settings, 4, I2_RC_NOT_FOUND, 0},
        {"page 0 holding no drive id", settings(0, 3, 8), decod_locatePDPage0Settings, 0, I2_RC_NOT_FOUND, 0},
        {"page 1, id not compared", settings(1, 3), decod_locatePDPage1Settings, 9, 0, 72},
        {"page 2 points at its page code", settings(2, 0, 2), decod_locatePDPage2Settings, 9, 0, 64},
        {"page 3 asked of a page 4 reply", settings(4, 0), decod_locatePDPage3Settings, 0, I2_RC_NOT_FOUND, 0},
        {"page 4", settings(4, 0), decod_locatePDPage4Settings, 0, 0, 72},
        {"empty reply", settings(0, 0, 0), decod_locatePDPage2Settings, 0, I2_RC_NOT_FOUND, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t* out = nullptr;
        // The id is passed to each function, but the rows for pages 1 and 2 ask for drive 9 and
        // still succeed, so a caller cannot use those pages to confirm which drive replied.
        EXPECT_EQ(c.locate(c.reply.data(), c.reply.size(), c.id, &out), c.expected);
        EXPECT_EQ(out, c.expected == 0 ? c.reply.data() + c.at : nullptr);
    }

    const Reply page3 = settings(3, 0);
    const uint8_t* out = nullptr;
    // The general lookup takes the page as an argument and has to land on the same offset, 72, as
    // the page's own function.
    EXPECT_EQ(decod_locateBufferPhyDrvSettingsPrecise(page3.data(), page3.size(), 0, 3, &out), 0u);
    EXPECT_EQ(out, page3.data() + 72);
    // The page code is judged before the buffer. With the same null buffer, page 7 is reported as
    // a bad page code, while the known page 4 gets as far as the buffer and is reported as a bad
    // parameter.
    EXPECT_EQ(decod_locateBufferPhyDrvSettingsPrecise(nullptr, 0, 0, 7, &out), I2_RC_INVALID_PAGE_CODE);
    EXPECT_EQ(decod_locateBufferPhyDrvSettingsPrecise(nullptr, 0, 0, 4, &out), I2_RC_INVALID_PARAMETER);
}

TEST(PhyDrvStatus, SlotsAndTextsOfStatusWords) {
    // Marks a slot that holds no status. Empty slots can lie between used ones, so a reader has to
    // skip them instead of stopping at the first.
    constexpr uint16_t E = 0xFFFF;
    // The long text joins the used slots in order; the short text is the first used slot that is
    // not 0x0002, the code for OK, and falls back to "OK" when there is none. The count says how
    // many slots to look at, not how many are used: it is 4 when the last slot is used and 3
    // otherwise, even for a plain online member with one slot filled. In 0x08620701, 0x08000000
    // gives Rebuilding, the 7 in bits 8 to 11 gives Transition Running and 0x00020000 gives PFA,
    // so the short text is "Rebuilding".
    struct Case {
        uint32_t word;
        uint16_t slots[4];
        uint32_t count;
        const char* text;
        const char* all;
    } cases[] = {
        {0x01400001, {0x0002, E, 0x8009, E}, 3, "Not Present", "OK, Not Present"},
        {kOnlineMember, {0x0002, E, E, E}, 3, "OK", "OK"},
        {0x01200001, {0x0002, E, 0x8008, E}, 3, "Not usable", "OK, Not usable"},
        {0x00000500, {0x0002, 0x8006, E, 0x8008}, 4, "Media Patrol Running",
         "OK, Media Patrol Running, Not usable"},
        // pass-through with PFA; activities other than media patrol show nothing there
        {0x00620710, {0x0005, E, E, E}, 3, "PFA", "PFA"},
        {0x00420008 | 0x00020000, {0x800D, E, 0x0005, E}, 3, "Stale", "Stale, PFA"},
        {0x01640001, {0x0002, E, 0x8002, E}, 3, "Forced Online", "OK, Forced Online"},
        {0x01660001, {0x0002, E, 0x0005, E}, 3, "PFA", "OK, PFA"},  // PFA wins over forced
        {0x08620701, {0x8005, 0x800B, 0x0005, E}, 3, "Rebuilding", "Rebuilding, Transition Running, PFA"},
        {0x02600901, {0x8001, 0x800C, E, E}, 3, "Missing", "Missing, PDM Running"},
        {0x04640802, {0x8000, 0x800A, 0x8003, E}, 3, "Offline", "Offline, Migration Running, Forced Offline"},
        {0x00280004, {0x8000, E, 0x8004, 0x8008}, 4, "Offline", "Offline, Temporary Offline, Not usable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        // No expected slot holds 1, so a slot the function fails to write, including one it should
        // mark as empty, shows up as a difference.
        uint16_t slots[4] = {1, 1, 1, 1};
        uint32_t count = 0;
        ASSERT_EQ(decod_getPhyDrvOpStatus(c.word, slots, &count), 0u);
        EXPECT_EQ(std::vector<uint16_t>(slots, slots + 4), std::vector<uint16_t>(c.slots, c.slots + 4));
        EXPECT_EQ(count, c.count);
        // Both text functions write into this one buffer, so the first text is compared before the
        // second call replaces it. Each returns the length without the terminator.
        char text[PHYDRV_STATUS_TEXT_SIZE];
        EXPECT_EQ(decod_getStringPhyDrvOpStatus(text, c.word), static_cast<int>(strlen(c.text)));
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(decod_getStringPhyDrvOpStatusEx(text, c.word), static_cast<int>(strlen(c.all)));
        EXPECT_STREQ(text, c.all);
    }
    uint32_t count = 0;
    EXPECT_EQ(decod_getPhyDrvOpStatus(kOnlineMember, nullptr, &count), I2_RC_INVALID_PARAMETER);
}

TEST(PhyDrvStatus, ConfigurationTextsAndChecks) {
    // The last column serves the rebuild, PDM and transition checks, which must agree. They differ
    // from the configuration check on spares: a global or dedicated spare is in use for a new
    // array but may be taken for a rebuild. Accessibility is judged before PFA, so 0x00020000 is
    // reported as not accessible, and the PFA error appears only once the accessible bit is set,
    // as in 0x00620000. Low bits that match no single role, such as 3, read "Unknown" and still
    // count as in use.
    struct Case {
        uint32_t word;
        const char* text;
        uint32_t forConfig, forRebuild;
    } cases[] = {
        {0x00600000, "Unconfigured", 0, 0},
        {0x00200000, "N/A", I2_RC_PHYSICAL_DRIVE_NOT_ACCESSIBLE, I2_RC_PHYSICAL_DRIVE_NOT_ACCESSIBLE},
        {0x00020000, "Unconfigured", I2_RC_PHYSICAL_DRIVE_NOT_ACCESSIBLE, I2_RC_PHYSICAL_DRIVE_NOT_ACCESSIBLE},
        {0x00620000, "Unconfigured", I2_RC_PHYSICAL_DRIVE_HAS_PFA_CONDITION, I2_RC_PHYSICAL_DRIVE_HAS_PFA_CONDITION},
        {kOnlineMember, "Array3 No.2", I2_RC_PHYSICAL_DRIVE_IN_USE, I2_RC_PHYSICAL_DRIVE_IN_USE},
        {0x00700002, "Revert Global Spare", I2_RC_PHYSICAL_DRIVE_IN_USE, 0},
        {0x00600004, "Dedicated Spare", I2_RC_PHYSICAL_DRIVE_IN_USE, 0},
        {0x00400008, "StaleConfig", I2_RC_PHYSICAL_DRIVE_HAS_STALE_CONFIGURATION,
         I2_RC_PHYSICAL_DRIVE_HAS_STALE_CONFIGURATION},
        {0x00600010, "PassThru", I2_RC_PHYSICAL_DRIVE_IN_USE, I2_RC_PHYSICAL_DRIVE_IN_USE},
        {0x00600003, "Unknown", I2_RC_PHYSICAL_DRIVE_IN_USE, I2_RC_PHYSICAL_DRIVE_IN_USE},
    };
    Bytes record = infoRecord(0, 1);
    // These supply the two numbers in "Array3 No.2": the 3 comes from byte 6 and the 2 from byte
    // 24. They stay set for all rows, yet only the array member's text shows them.
    record.u16(6, 3).u16(24, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        // The text function reads the status word from byte 84 of the record, while the checks
        // below take the word itself. One record is reused, so the word must be replaced before
        // each call.
        record.u32(84, c.word);
        char text[32];
        EXPECT_EQ(decod_getStringPhyDrvConfigStatus(text, record.get()), static_cast<int>(strlen(c.text)));
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(decod_checkPhyDrvForConfig(c.word), c.forConfig);
        EXPECT_EQ(decod_checkPhyDrvForRebuild(c.word), c.forRebuild);
        EXPECT_EQ(decod_checkPhyDrvForPDM(c.word), c.forRebuild);
        EXPECT_EQ(decod_checkPhyDrvForTransition(c.word), c.forRebuild);
    }
    // Being unconfigured depends on the role bits, not on the state: the online bit does not
    // matter here, while the pass-through bit alone makes a drive configured.
    EXPECT_TRUE(decod_isPhyDrvUnconfigured(0x01600000));
    EXPECT_FALSE(decod_isPhyDrvUnconfigured(0x00000010));
    EXPECT_TRUE(decod_isPhyDrvAccessible(0x00400000));
    EXPECT_FALSE(decod_isPhyDrvAccessible(0x00200000));
}

// A located record too short for a field never has it read: its texts are
// "Unknown". The reply ends with the record, so a read past it is caught.
TEST(PhyDrvText, RecordTextsOfARecordTooShortForTheirFields) {
    // LENGTH leaves out the four header bytes, so 84 data bytes end at byte 88, just enough for
    // the status word at 84 to 87. The link text also needs the speed at byte 89 and the drive
    // type at 102 and 103, hence 100 data bytes. At 84 the first text is known and the second is
    // not.
    struct Case {
        uint16_t length;
        const char* config;
        const char* link;
    } cases[] = {
        {2, "Unknown", "Unknown"},
        {83, "Unknown", "Unknown"},        // status word ends at byte 88
        {84, "Unconfigured", "Unknown"},   // drive type ends at byte 104
        {100, "Unconfigured", "SATA 3Gb/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Reply reply;
        const size_t at = reply.tagged(0, 1, c.length, 0);
        // The guards match the field ends, since a write past the record would also run past the
        // reply. With 83 data bytes even the last byte of the status word is missing.
        if (c.length >= 84) reply.put<uint32_t>(at + 84, 0x00600000);
        // The comma keeps both writes under the one condition. Type 1 with speed code 2 gives
        // "SATA 3Gb/s".
        if (c.length >= 100) reply.put<uint16_t>(at + 102, 1), reply.put<uint8_t>(at + 89, 2);
        const uint8_t* record = nullptr;
        ASSERT_EQ(decod_locateBufferPhyDrvInfoPrecise(reply.data(), reply.size(), 1, 0, &record), 0u);
        char text[32];
        // The text functions get a bare pointer with no size, so the limit has to come from the
        // length stored in the record's own header.
        EXPECT_EQ(decod_getStringPhyDrvConfigStatus(text, record), static_cast<int>(strlen(c.config)));
        EXPECT_STREQ(text, c.config);
        EXPECT_EQ(decod_getStringPhyDrvInterface(text, record, nullptr), static_cast<int>(strlen(c.link)));
        EXPECT_STREQ(text, c.link);
    }
}

TEST(PhyDrvStatus, ConfigFlagsFromText) {
    // Each row starts from 0x01600004, a dedicated spare. A recognised text replaces the role and
    // keeps the state bits, giving 0x01600000 or 0x01600010; an unrecognised one leaves the word
    // as it was. Case is ignored, and "unconfig" is accepted beside the full word, but "passthr"
    // is not.
    struct Case {
        const char* text;
        uint32_t expected;
        uint32_t word;
    } cases[] = {
        {"unconfig", 0, 0x01600000}, {"Unconfigured", 0, 0x01600000}, {"PASSTHRU", 0, 0x01600010},
        {"PassThru", 0, 0x01600010}, {"passthr", I2_RC_INVALID_PARAMETER, 0x01600004},
        {"spare", I2_RC_INVALID_PARAMETER, 0x01600004}, {"", I2_RC_INVALID_PARAMETER, 0x01600004},
    };
    for (const auto set : {decod_setPDConfigFlags, decod_setPDConfigFlagsEx}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // Reset for each row, because a successful call changes the role bits and the next row
            // would otherwise start from them.
            uint32_t word = 0x01600004;
            EXPECT_EQ(set(c.text, &word), c.expected);
            EXPECT_EQ(word, c.word);
        }
        EXPECT_EQ(set(nullptr, nullptr), I2_RC_INVALID_PARAMETER);
    }
}

TEST(PhyDrvText, InterfaceAndProtocolTexts) {
    Bytes info = infoRecord(0, 1);
    Bytes sas(40);
    // Type 4 takes its rate from byte 36 of the SAS port record and ignores the speed in the
    // information record. Without a port record it is "Unknown" even when that speed is set, as in
    // the row with speed 2. Types 1 and 7 do the reverse: the last SATA row passes a port record
    // with rate 9 and still shows the 6Gb/s of speed 3.
    struct Case {
        uint16_t type;
        uint8_t speed;
        int rate;  // -1: no SAS port record
        const char* text;
    } cases[] = {
        {4, 0, 8, "SAS 1.5Gb/s"}, {4, 0, 10, "SAS 6Gb/s"}, {4, 0, 11, "SAS unknown(11)"},
        {4, 2, -1, "Unknown"},    {1, 1, -1, "SATA 1.5Gb/s"}, {7, 3, 9, "SATA 6Gb/s"},
        {1, 4, -1, "Unknown (4)"}, {2, 2, -1, "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        info.u16(102, c.type).u8(89, c.speed);
        // A rate from an earlier row stays in the buffer when this one has none. That does no
        // harm, since the call below then passes null instead of the port record.
        if (c.rate >= 0) sas.u8(36, static_cast<uint8_t>(c.rate));
        char text[24];
        EXPECT_EQ(decod_getStringPhyDrvInterface(text, info.get(), c.rate >= 0 ? sas.get() : nullptr),
                  static_cast<int>(strlen(c.text)));
        EXPECT_STREQ(text, c.text);
    }

    // The major version is either a bit mask or a plain number. As a mask its highest bit names
    // the standard: 0x0040 is bit 6, so ATA/ATAPI-6, and 0x7FF0 has bit 14 on top, so
    // ATA/ATAPI-14. Values 3 to 5 are numbers with SPC names, and 6 is printed with its minor
    // version. 0x8001 has bit 15 set and is also printed as a number, 32769.
    struct Version {
        uint32_t major, minor;
        const char* text;
    } versions[] = {
        {0, 0, "Not reported"},       {0x1FFFF, 0, "Not reported"}, {0x0040, 0, "ATA/ATAPI-6"},
        {0x0008, 0, "ATA-3"},         {0x7FF0, 0, "ATA/ATAPI-14"},  {5, 0, "SPC-3"},
        {4, 0, "SPC-2"},              {3, 0, "SPC"},                {6, 2, "SCSI 6.2"},
        {0x8001, 1, "SCSI 32769.1"},
    };
    for (const Version& v : versions) {
        char text[32];
        decod_getStringPhyDrvProtocolVersion(text, v.major, v.minor);
        EXPECT_STREQ(text, v.text);
    }
}

TEST(PhyDrvText, ValueTexts) {
    char text[32];
    // Builds the string from the returned length rather than from the terminator, so one
    // comparison checks both. The decode call is the argument and therefore fills the buffer
    // before it is read.
    auto written = [&](int length) { return std::string(text, static_cast<size_t>(length)); };

    // Codes are one above the mode number, so that 0 can mean no mode: 1 is UDMA0 and 6 is UDMA5.
    EXPECT_STREQ(decod_getStringPDDMAMode(0, 1), "UDMA0");
    EXPECT_STREQ(decod_getStringPDDMAMode(0, 6), "UDMA5");
    EXPECT_STREQ(decod_getStringPDDMAMode(0, 7), "Not Selected");
    EXPECT_STREQ(decod_getStringPDDMAMode(3, 0), "MDMA2");
    // A nonzero multiword code decides alone, even out of range. The valid 1 beside it would be
    // UDMA0 but is not used.
    EXPECT_STREQ(decod_getStringPDDMAMode(4, 1), "Not Selected");
    EXPECT_STREQ(decod_getStringPDMultiDMAMode(0), "Not Selected");
    EXPECT_STREQ(decod_getStringPDUltraDMAMode(3), "UDMA2");
    EXPECT_STREQ(decod_getStringPDCmdQueuingSupport(2), "NCQ");
    EXPECT_STREQ(decod_getStringPDCmdQueuingSupport(3), "Unknown");
    EXPECT_FALSE(decod_isPDCmdQueuingSupported(0));
    EXPECT_TRUE(decod_isPDCmdQueuingSupported(1));

    EXPECT_EQ(written(decod_getStringPhyDrvLocation(text, 1, 12)), "Encl1 Slot12");
    EXPECT_EQ(written(decod_getStringPhyDrvLocation(text, 0xFFFF, 0)), "Unknown");
    EXPECT_EQ(written(decod_getStringPhyDrvFullType(4, 2, text)), "SAS SSD");
    EXPECT_EQ(written(decod_getStringPhyDrvFullType(1, 5, text)), "SATA NVMe");
    EXPECT_STREQ(decod_getStringPhyDrvTypeEx(7, 0), "NVMe Disk");
    // The text is 15 characters long, which leaves room for the terminator in 16 bytes; longer
    // names lose their end.
    EXPECT_STREQ(decod_getStringPhyDrvTypeEx(4, 13), "SAS SES Expende");  // cut to 15
    // Code 2 adds no word here and the space after the type remains, although the full type text
    // above shows the same code as SSD.
    EXPECT_STREQ(decod_getStringPhyDrvTypeEx(1, 2), "SATA ");
    EXPECT_STREQ(decod_getStringPhyDrvTypeEx(1, 14), "SATA Unknown");

    EXPECT_STREQ(decod_getStringNVMESpeed(5), "64.0 GT/s");
    EXPECT_STREQ(decod_getStringNVMESpeed(6), "Unknown");
    EXPECT_STREQ(decod_getStringNVMEWidth(4), "x16");
    // The major version sits in the upper 16 bits and the minor in bits 8 to 15, so 0x00010400 is
    // 1.4.
    EXPECT_EQ(written(decod_getStringNVMEVersion(0x00010400, text)), "1.4");
    // The count is in units of 512 bytes: 4096 of them make 2097152 bytes, shown as 2 MB, and 256
    // make 128 KB.
    EXPECT_EQ(written(decod_getStringNVMEMaxIOSize(4096, text)), "2 MB");
    EXPECT_EQ(written(decod_getStringNVMEMaxIOSize(1, text)), "512 B");
    EXPECT_EQ(written(decod_getStringNVMEMaxIOSize(0, text)), "0 B");
    EXPECT_EQ(written(decod_getStringNVMEMaxIOSize(256, text)), "128 KB");
    EXPECT_EQ(written(decod_getStringPhyDrvSpeed(text, 2)), "3Gb/s");
    EXPECT_EQ(written(decod_getStringPhyDrvSpeed(text, 0)), "Unknown (0)");
    EXPECT_EQ(written(decod_getStringTrimType(text, 3)), "RZAT");
    EXPECT_EQ(written(decod_getStringTrimType(text, 4)), "Unknow");

    // The field has a fixed 40 bytes, and the ones not listed are zero. Spaces at both ends are
    // dropped, leaving six characters. The destination has 41 bytes so that a completely filled
    // field still gets its terminator.
    const uint8_t model[40] = {' ', ' ', 'S', 'T', '4', '0', '0', '0', ' ', ' '};
    char name[41];
    EXPECT_EQ(decod_getStringPhyDrvModel(name, model), 6);
    EXPECT_STREQ(name, "ST4000");

    uint32_t code = 99;
    EXPECT_EQ(decod_getPDSpeed("1.5GB", &code), 0u);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(decod_getPDSpeed("6gb", &code), I2_RC_INVALID_SETTING_PARAMETERS);
    EXPECT_EQ(decod_getPDTransferMode("udma5", &code), 0u);
    // The transfer code combines the kind with the mode number: 0x40 plus 5 for UDMA5, and 0x20
    // plus 1 for MDMA1. Letter case in the name does not matter.
    EXPECT_EQ(code, 0x45u);
    EXPECT_EQ(decod_getPDTransferMode("MDMA1", &code), 0u);
    EXPECT_EQ(code, 0x21u);
    EXPECT_EQ(decod_getPDTransferMode("MDMA3", &code), I2_RC_INVALID_SETTING_PARAMETERS);
    // A refused mode leaves the code from the previous successful call in place, so callers must
    // look at the result before using it.
    EXPECT_EQ(code, 0x21u);
}

}  // namespace
