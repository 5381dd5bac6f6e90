// Physical drive, spare, event log and background activity replies as a
// caller reads them: the query through the i2_ calls to the simulated
// subsystem, then the decoders over the caller's buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/api/client_access.h"
#include "testing/simulated_storage.h"
#include "testing/simulator/sim_model.h"
#include "tidecore/decode_bga.h"
#include "tidecore/decode_event.h"
#include "tidecore/decode_phydrv.h"
#include "tidecore/decode_spare.h"
#include "tidecore/i2_background.h"
#include "tidecore/i2_drives.h"
#include "tidecore/i2_event_log.h"
#include "tidecore/result_codes.h"

namespace {

using namespace testing_support;

uint64_t dev() { return SimulatedStorage::device(); }

// Value-initialised, so request fields not set here go out as zero. The page defaults to 0, the
// first page of each drive's information.
ObjectQueryRequest query(uint32_t start, uint32_t count, uint16_t page = 0) {
    ObjectQueryRequest r{};
    r.oqr_u32StartId = start;
    r.oqr_u32Count = count;
    r.oqr_u16PageCode = page;
    return r;
}

// Builds a subsystem around one controller with id 0, so a test writes just the storage section as
// JSON text. Malformed text makes the parser throw, which fails the test before any query is sent.
SimulatedStorage storageOf(const char* storageJson) {
    auto model = nlohmann::json::parse(R"({"controllers": [{"id": 0}]})");
    model["storage"] = nlohmann::json::parse(storageJson);
    return SimulatedStorage({parseSubsystemModel(model)});
}

// The ids 0, 2, 5 and 6 leave gaps on purpose, so the walk has to find the next drive present
// rather than count upwards. The status words in the JSON are decimal because JSON has no
// hexadecimal: 6422536 is 0x00620008, 140510977 is 0x08600701 and 2097152 is 0x00200000.
TEST(DriveReplies, EveryDriveWalkedWithItsStatusAndTexts) {
    // Status words: 0x01600001 array member online; 0x00620008 stale with PFA;
    // 0x08600701 rebuilding during a transition; 0x00200000 present, not accessible.
    SimulatedStorage storage = storageOf(R"({
        "physicalDrives": [
            {"id": 0, "array": 0, "sequence": 0, "model": "  SIM DISK 0  ", "type": 4},
            {"id": 2, "status": 6422536, "type": 1, "linkSpeed": 2},
            {"id": 5, "array": 0, "sequence": 1, "status": 140510977, "type": 7, "linkSpeed": 9},
            {"id": 6, "status": 2097152, "type": 1, "linkSpeed": 3}
        ],
        "diskArrays": [{"id": 0}],
        "logicalDrives": [{"id": 0, "array": 0, "raidLevel": 1}]
    })");
    std::vector<uint8_t> buffer(8192);
    const auto size = static_cast<uint32_t>(buffer.size());
    auto q = query(0, 16, 0xFF);  // pages 0 and 1 of every drive
    ASSERT_EQ(i2_getPhyDrvInfo(dev(), 1, &q, buffer.data(), size), 0u);
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountPhyDrvInfo(buffer.data(), size, &count), 0u);
    EXPECT_EQ(count, 4u);

    struct Seen {
        uint16_t id;
        std::string config, status, link, model;
    };
    // Drives 2 and 6 are both outside any array, but the stale status of drive 2 gives it a text
    // of its own while drive 6 reads N/A. A link speed without a name keeps its number, as the 9
    // of drive 5 does.
    const std::vector<Seen> expected = {
        {0, "Array0 No.0", "OK", "Unknown", "SIM DISK 0"},  // SAS without its port record
        {2, "StaleConfig", "Stale, PFA", "SATA 3Gb/s", ""},
        {5, "Array0 No.1", "Rebuilding, Transition Running", "Unknown (9)", ""},
        {6, "N/A", "OK, Not usable", "SATA 6Gb/s", ""},
    };
    std::vector<Seen> seen;
    const uint8_t* record = nullptr;
    // The lookup gives the first drive whose id is at or above the one asked for: after drive 0
    // the loop asks for 1 and gets drive 2. After drive 6 it asks for 7, finds nothing, and the
    // non-zero result ends the walk.
    for (uint32_t next = 0; decod_locateBufferPhyDrvInfo(buffer.data(), size, next, 0, &record) == 0;) {
        Seen s;
        s.id = static_cast<uint16_t>(record[4] | record[5] << 8);
        // One buffer serves three decoders in turn, so each text is copied into the record seen
        // before the next call overwrites it.
        char text[PHYDRV_STATUS_TEXT_SIZE];
        decod_getStringPhyDrvConfigStatus(text, record);
        s.config = text;
        // The status is little-endian in bytes 84-87: drive 5 holds 01 07 60 08 for 0x08600701.
        // The top byte is widened to unsigned before the shift, so a value of 0x80 or more cannot
        // land in the sign bit of an int.
        decod_getStringPhyDrvOpStatusEx(text, record[84] | record[85] << 8 | record[86] << 16 |
                                                  static_cast<uint32_t>(record[87]) << 24);
        s.status = text;
        // No port record is passed, which is why the SAS drive 0 reads Unknown here while the SATA
        // drives get their speed from the record itself.
        decod_getStringPhyDrvInterface(text, record, nullptr);
        s.link = text;
        char model[41];
        decod_getStringPhyDrvModel(model, record + 104);
        // Only drive 0 is given a model in the JSON, so just its text is compared. It comes back
        // without the two spaces the model has on either side.
        s.model = s.id == 0 ? model : "";
        seen.push_back(s);
        // Page 1 of the same drive follows page 0.
        const uint8_t* page1 = nullptr;
        ASSERT_EQ(decod_locateBufferPhyDrvInfoPrecise(buffer.data(), size, s.id, 1, &page1), 0u);
        // The length in bytes 2-3 leaves out the four bytes in front of it, hence the extra 4 when
        // stepping from page 0 to page 1.
        EXPECT_EQ(page1, record + 4 + (record[2] | record[3] << 8));
        next = s.id + 1u;
    }
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(seen[i].id);
        EXPECT_EQ(seen[i].id, expected[i].id);
        EXPECT_EQ(seen[i].config, expected[i].config);
        EXPECT_EQ(seen[i].status, expected[i].status);
        EXPECT_EQ(seen[i].link, expected[i].link);
        EXPECT_EQ(seen[i].model, expected[i].model);
    }
    // The precise lookup wants the id itself: drive 3 is absent and is reported as such, where the
    // walk above would have moved on to drive 5.
    EXPECT_EQ(decod_locateBufferPhyDrvInfoPrecise(buffer.data(), size, 3, 0, &record),
              I2_RC_PHYSICAL_DRIVE_NOT_FOUND);

    // The settings of drive 5, page 0.
    q = query(5, 1, 0);
    ASSERT_EQ(i2_getPhyDrvSettings(dev(), 1, &q, buffer.data(), size), 0u);
    const uint8_t* settings = nullptr;
    ASSERT_EQ(decod_locateBufferPhyDrvSettingsPrecise(buffer.data(), size, 5, 0, &settings), 0u);
    EXPECT_EQ(settings, buffer.data() + 72);
    // Drive 6 exists, but the query asked for one drive starting at 5, so the reply holds no
    // settings for it.
    EXPECT_EQ(decod_locatePDPage0Settings(buffer.data(), size, 6, &settings), I2_RC_NOT_FOUND);
}

// Type 3 is a global spare and type 2 a dedicated one with its list of arrays. Spare 102 names its
// arrays out of order and includes array 7, which is not in the model, to show that the search
// goes by the spare's own list.
TEST(SpareReplies, GlobalAndDedicatedSparesOfEachArray) {
    SimulatedStorage storage = storageOf(R"({
        "physicalDrives": [{"id": 0, "array": 0}, {"id": 1, "array": 1}, {"id": 2}, {"id": 3}, {"id": 4}, {"id": 5}],
        "diskArrays": [{"id": 0}, {"id": 1}],
        "spares": [
            {"id": 100, "drive": 2, "type": 3},
            {"id": 101, "drive": 3, "type": 2, "arrays": [0]},
            {"id": 102, "drive": 4, "type": 2, "arrays": [1, 0, 7]},
            {"id": 103, "drive": 5, "type": 2, "arrays": [1]}
        ]
    })");
    std::vector<uint8_t> buffer(8192);
    const auto size = static_cast<uint32_t>(buffer.size());
    ASSERT_EQ(i2_getAllSpareInfo(dev(), 1, buffer.data(), size), 0u);
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountSpareInfo(buffer.data(), size, &count), 0u);
    EXPECT_EQ(count, 4u);

    // Collects the spares in buffer order, for one array or, with a negative number, for all. The
    // cursor is the offset of the last record from the start of the buffer, and 0 starts at the
    // first record.
    auto idsOf = [&](int array) {
        std::vector<std::pair<uint16_t, uint32_t>> found;  // spare id, record length
        const SpareInfoRecord* record = nullptr;
        uint32_t length = 0;
        uint32_t after = 0;
        for (;;) {
            const uint32_t result =
                array < 0 ? decod_locateBufferNextSpareInfo(buffer.data(), size, after, &record, &length)
                          : decod_locateBufferNextSpareInfoOfArray(buffer.data(), size, after,
                                                                   static_cast<uint32_t>(array), &record, &length);
            if (result != 0) break;
            found.emplace_back(record->sir_u16SpareId, length);
            after = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(record) - buffer.data());
        }
        return found;
    };
    using Found = std::vector<std::pair<uint16_t, uint32_t>>;
    // A record takes 192 bytes plus 4 for each array listed, with room for at least one: no array
    // or one array gives 196, and the three of spare 102 give 192 + 12 = 204.
    EXPECT_EQ(idsOf(-1), (Found{{100, 196}, {101, 196}, {102, 204}, {103, 196}}));
    EXPECT_EQ(idsOf(0), (Found{{100, 196}, {101, 196}, {102, 204}}));
    EXPECT_EQ(idsOf(1), (Found{{100, 196}, {102, 204}, {103, 196}}));
    // Global spare 100 turns up for whichever array is asked, even for array 7, which does not
    // exist.
    EXPECT_EQ(idsOf(7), (Found{{100, 196}, {102, 204}}));

    const SpareInfoRecord* record = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(decod_locateBufferSpareInfo(buffer.data(), size, 101, &record, &length), 0u);
    EXPECT_STREQ(decod_getStringSpareType(record->sir_u8SpareType), "Dedicated");
    EXPECT_TRUE(decod_isSpareDedicated(record->sir_u8SpareType));
    // This lookup also takes the first id at or above the one given, so 0 finds spare 100, and 104
    // lies past the last spare, 103.
    ASSERT_EQ(decod_locateBufferSpareInfo(buffer.data(), size, 0, &record, &length), 0u);
    EXPECT_STREQ(decod_getStringSpareType(record->sir_u8SpareType), "Global");
    EXPECT_EQ(decod_locateBufferSpareInfo(buffer.data(), size, 104, &record, &length), I2_RC_SPARE_NOT_FOUND);
}

// The event log read: command 0x0704 from START for COUNT records of LOCATION.
uint32_t readEvents(uint16_t start, uint16_t count, uint8_t location, std::vector<uint8_t>& buffer) {
    // Start, count and transfer length go into the block high byte first: a start of 65535 becomes
    // FF FF and a count of 10 becomes 00 0A.
    FirmwareCommandBlock block{};
    block.commandClass = 0x07;
    block.commandCode = 0x04;
    block.parameters[0] = static_cast<uint8_t>(start >> 8);
    block.parameters[1] = static_cast<uint8_t>(start);
    block.parameters[2] = static_cast<uint8_t>(count >> 8);
    block.parameters[3] = static_cast<uint8_t>(count);
    // The transfer length has 16 bits, so the buffer must not exceed 65,535 bytes; a larger size
    // would be cut to its low 16 bits.
    const auto length = static_cast<uint16_t>(buffer.size());
    block.transferLength[0] = static_cast<uint8_t>(length >> 8);
    block.transferLength[1] = static_cast<uint8_t>(length);
    block.count = location;
    return tidecore::clientSendFirmware(dev(), 1, 1, 60, &block, buffer.data(), length);
}

// The first record takes sequence number 65535, so the 16-bit number wraps inside the log: the
// three records given are 65535, 0 and 1, and the event posted by the host becomes 2.
TEST(EventReplies, TheLogReadDecodesRecordByRecord) {
    SimulatedStorage storage = storageOf(R"({
        "events": {"runtime": {"nextSequence": 65535, "records": [
            {"class": 13, "code": 15, "device": 4, "time": 86400,
             "data": "0012345600112233445566778899aabbccddeeff030c02"},
            {"class": 15, "code": 18, "device": 1, "time": 90061, "data": "0041190000"},
            {"class": 7, "code": 176, "device": 0, "controller": 1}
        ]}, "nvram": {"records": [{"class": 4, "controller": 0}]}}
    })");
    // A host's own event posted through the library lands in the runtime log.
    std::vector<uint8_t> posted(64 + EVENT_RECORD_SIZE, 0);
    // The record to post sits behind a 64-byte header, the same layout as in the replies. Its
    // class, 36, is what the decoder later shows as SW.
    auto* software = reinterpret_cast<EventRecord*>(&posted[64]);
    software->er_u16EventClass = 36;
    ASSERT_EQ(i2_postSoftwareEvent(dev(), 1, posted.data(), static_cast<uint32_t>(posted.size())), 0u);

    std::vector<uint8_t> buffer(64 + 10 * EVENT_RECORD_SIZE);
    // Asks for ten records from 65535 on. The four that exist come back in log order, so the read
    // carries on across the wrap to 0.
    ASSERT_EQ(readEvents(65535, 10, EVENT_LOCATION_RAM, buffer), 0u);
    const auto size = static_cast<uint32_t>(buffer.size());
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountEventInfo(buffer.data(), size, &count), 0u);
    ASSERT_EQ(count, 4u);
    const auto* events = reinterpret_cast<const EventRecord*>(&buffer[64]);

    // Drives, channels and controllers are shown counted from one, so device 4 reads PD 5, while
    // the array number is shown as stored. In the second record the data bytes 0x41 and 0x19 are
    // the percentages 65 and 25.
    struct Seen {
        uint16_t sequence;
        const char* device;
        const char* info;
    } expected[] = {
        {65535, "PD 5",
         "Bad LBA 0x00123456 CDB 0x00112233445566778899AABBCCDDEEFF Sense Key 0x03 ASC 0x0C ASCQ 0x02"},
        {0, "DA 1", "PD 65% LD 25%"},
        {1, "Ch 1 Ctrl 2", ""},
        {2, "SW", ""},
    };
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].evt_SequenceNumber, expected[i].sequence);
        char device[EVENT_DEVICE_TEXT_SIZE];
        decod_getStringEventDeviceId(device, &events[i]);
        EXPECT_STREQ(device, expected[i].device);
        char info[EVENT_INFO_TEXT_SIZE];
        // Passed by address as the room available, so it is set afresh for each record.
        uint32_t infoSize = sizeof info;
        ASSERT_EQ(decod_getStringEventInfo(info, &infoSize, &events[i]), 0u);
        EXPECT_STREQ(info, expected[i].info);
    }
    char when[48];
    // 90061 seconds are one day, one hour, one minute and one second after the start of 1970. The
    // events pointer must not be used for these records beyond this point, because the buffer is
    // refilled below.
    ASSERT_EQ(decod_getStringEventTimeStamp(when, events[1].er_u32TimeStamp), 0u);
    EXPECT_STREQ(when, "Jan 2, 1970 01:01:01");

    // A read of two records into room for two, and the NVRAM log apart.
    buffer.assign(64 + 2 * EVENT_RECORD_SIZE, 0);
    ASSERT_EQ(readEvents(0, 2, EVENT_LOCATION_RAM, buffer), 0u);
    ASSERT_EQ(decod_getBufferCountEventInfo(buffer.data(), static_cast<uint32_t>(buffer.size()), &count), 0u);
    EXPECT_EQ(count, 2u);
    // Ten records are asked for although the buffer has room for two; the NVRAM log holds just
    // one, and none of the runtime records may show up in it.
    ASSERT_EQ(readEvents(0, 10, EVENT_LOCATION_NVRAM, buffer), 0u);
    ASSERT_EQ(decod_getBufferCountEventInfo(buffer.data(), static_cast<uint32_t>(buffer.size()), &count), 0u);
    ASSERT_EQ(count, 1u);
    char device[EVENT_DEVICE_TEXT_SIZE];
    decod_getStringEventDeviceId(device, reinterpret_cast<const EventRecord*>(&buffer[64]));
    EXPECT_STREQ(device, "Ctrl 1");
}

// What an activity's object number refers to depends on the activity: the disk array for the
// rebuild, the logical drive for the synchronization and the spare's id for the spare check. No
// redundancy check is set up, which the last query relies on.
TEST(ActivityReplies, ProgressRecordsCountAndRead) {
    SimulatedStorage storage = storageOf(R"({
        "physicalDrives": [{"id": 0, "array": 0}, {"id": 1, "array": 0}],
        "diskArrays": [{"id": 0}],
        "logicalDrives": [{"id": 0, "array": 0, "raidLevel": 1}],
        "spares": [{"id": 100, "drive": 1, "type": 3}],
        "activities": {
            "rebuild": {"state": 1, "object": 0, "percent": 40},
            "synchronization": {"state": 3, "object": 0, "percent": 70},
            "spareCheck": {"state": 1, "object": 100, "percent": 5}
        }
    })");
    std::vector<uint8_t> buffer(4096);
    const auto size = static_cast<uint32_t>(buffer.size());
    uint32_t count = 0;

    uint32_t rebuild[2] = {0, 1};  // disk array 0, drive sequence 1
    ASSERT_EQ(i2_getRebuildProgress(dev(), 1, rebuild, buffer.data(), size), 0u);
    ASSERT_EQ(decod_getBufferCountRebuildProgress(buffer.data(), size, &count), 0u);
    EXPECT_EQ(count, 1u);
    // The record follows the 64-byte header, with the percentage in byte 4, the state in byte 5
    // and the type in byte 6. The synchronization record further down is laid out differently,
    // with percentage and state in bytes 2 and 3.
    EXPECT_EQ(buffer[64 + 4], 40);
    EXPECT_STREQ(decod_getStringBGAState(buffer[64 + 5]), "Running");
    EXPECT_STREQ(decod_getStringRebuildType(buffer[64 + 6]), "Rebuild");
    // A rebuild progress reply read as another family's records does not divide.
    EXPECT_EQ(decod_getBufferCountRebuildRemainingTime(buffer.data(), size, &count), I2_RC_INVALID_DATA_BUFFER);

    uint32_t ld = 0;
    ASSERT_EQ(i2_getLogDrvSynchProgress(dev(), 1, &ld, buffer.data(), size), 0u);
    ASSERT_EQ(decod_getBufferCountSynchProgress(buffer.data(), size, &count), 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(buffer[64 + 2], 70);
    // A paused activity still answers with its progress, unlike one that was never started.
    EXPECT_STREQ(decod_getStringBGAState(buffer[64 + 3]), "Paused");

    // This is the spare's own id, not that of drive 1, on which it sits.
    uint32_t spare = 100;
    ASSERT_EQ(i2_getSpareCheckProgress(dev(), 1, &spare, buffer.data(), size), 0u);
    ASSERT_EQ(decod_getBufferCountSCProgress(buffer.data(), size, &count), 0u);
    EXPECT_EQ(count, 1u);

    // An activity that does not run has no progress to read.
    EXPECT_EQ(i2_getRedundancyCheckProgress(dev(), 1, &ld, buffer.data(), size),
              I2_RC_BACKGROUND_ACTIVITY_NOT_RUNNING);
}

}  // namespace
