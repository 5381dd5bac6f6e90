// The simulator's own tables against the library's, where the library has
// them: a disagreement is a fault in one of the two.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>

#include "storage/api/array_transfer.h"
#include "storage/transport/firmware_command_table.h"
#include "storage/transport/controller_cache_fill.h"
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"
#include "testing/simulator/tests/sim_fixture.h"
#include "tidecore/decode_bga.h"
#include "tidecore/decode_controller.h"
#include "tidecore/decode_enclosure.h"
#include "tidecore/decode_iscsi.h"
#include "tidecore/decode_migration_stats.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/decode_logdrv.h"
#include "tidecore/decode_event.h"
#include "tidecore/decode_phydrv.h"
#include "tidecore/decode_spare.h"
#include "tidecore/firmware_image_headers.h"
#include "tidecore/reqdata.h"

namespace {

using namespace testing_support;
using tidecore::CacheRecord;

// Compares the two sides for all 65536 opcodes, so a lock that is missing on either side fails, as
// does one that is there without need.
TEST(LayoutCrossCheck, TheConfigurationLockSetIsTheCommandTablesAutomaticLock) {
    // The counter is wider than an opcode because a uint16_t would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (uint32_t op = 0; op <= 0xFFFF; ++op) {
        const auto* row = tidecore::findFirmwareCommand(static_cast<uint16_t>(op));
        // An opcode the library does not know has no row. The short circuit then gives false, so
        // the simulator must not ask for a lock on it either.
        EXPECT_EQ(simNeedsConfigLock(static_cast<uint16_t>(op)), row && row->autoLock) << std::hex << op;
    }
}

// Finds a field by name, or throws. gtest reports the exception as a failure that carries the
// message, so a misspelt or renamed field shows up by name and is not dereferenced as null. The
// reference points into the layout's own table.
const SimField& fieldOf(const SimLayout& layout, const char* name) {
    const SimField* f = layout.find(name);
    if (!f) throw std::logic_error(std::string(name) + " is not a field of " + layout.family);
    return *f;
}

// The page is used directly as the index, so it must be 0, 1 or 2.
const SimLayout& controllerPage(uint8_t page) {
    const SimLayout* pages[] = {&kSimControllerPage0, &kSimControllerPage1, &kSimControllerPage2};
    return *pages[page];
}

// Takes the page from the library's description and the name from the simulator's table, then
// compares place and width. A field that moved to another page is not found there under its name
// and throws, unless that page has a field of the same name.
void expectSameField(const tidecore::ControllerInfoField& library, const char* name) {
    SCOPED_TRACE(name);
    const SimField& f = fieldOf(controllerPage(library.page), name);
    EXPECT_EQ(f.offset, library.offset);
    EXPECT_EQ(f.width, library.width);
}

TEST(LayoutCrossCheck, ControllerPagesHoldTheCacheFieldsWhereTheLibraryReadsThem) {
    expectSameField(tidecore::kCtrlInfoControllerId, "id");
    expectSameField(tidecore::kCtrlInfoProductId, "productId");
    expectSameField(tidecore::kCtrlInfoType, "type");
    expectSameField(tidecore::kCtrlInfoMode, "mode");
    expectSameField(tidecore::kCtrlInfoControllers, "controllers");

    // The cache member each simulator field stands for.
    struct Row {
        const char* field;
        CacheRecord to;
        size_t at;
    };
    // The order here is free, because the loop below searches by cache member and not by position.
    const Row rows[] = {
        {"controllers", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u8NumControllers)},
        {"hostPorts", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u8NumHostPorts)},
        {"pageItems", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u8CtrlPageItems)},
        {"hostInterface", CacheRecord::FeatureBits, offsetof(FeatureBits, fb_u32HostInterface)},
        {"maxLogicalDrives", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxLogDrv)},
        {"maxDiskArrays", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxDiskArray)},
        {"maxSpares", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxSpare)},
        {"firstSpareId", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16FirstSpareId)},
        {"lastSpareId", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16LastSpareId)},
        {"maxDrivesPerArray", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxPhyDrvPerArray)},
        {"maxLogicalDrivesPerArray", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxLogDrvPerArray)},
        {"maxAxles", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxAxles)},
        {"maxRaid5AxleDrives", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxRaid5AxleDrives)},
        {"maxRaid6AxleDrives", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxRaid6AxleDrives)},
        {"maxArrayListWords", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxArrayListWords)},
        {"maxArraysPerSpare", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxArraysPerSpare)},
        {"maxPhysicalDrives", CacheRecord::Capabilities, offsetof(FirmwareCapabilities, fc_u16MaxPhyDrv)},
        {"raidLevels", CacheRecord::FeatureBits, offsetof(FeatureBits, fb_u32RaidLevels)},
        {"stripeSizes", CacheRecord::FeatureBits, offsetof(FeatureBits, fb_u16StripeSizes)},
        {"migration", CacheRecord::FeatureBits, offsetof(FeatureBits, fb_u8Migration)},
        {"flashProgress", CacheRecord::FeatureBits, offsetof(FeatureBits, fb_u8FlashProgress)},
        {"noUniqueCommandId", CacheRecord::FeatureBits, offsetof(FeatureBits, fb_u8NoUniqueCmdId)},
    };
    size_t count = 0;
    const tidecore::CacheFieldRow* library = tidecore::cacheFieldRows(&count);
    // Equal counts together with a match for each library row keep the two lists in step: a row
    // added to the library's table fails here until it gets a line above.
    ASSERT_EQ(count, std::size(rows));
    for (size_t i = 0; i < count; ++i) {
        const auto& lib = library[i];
        // Stays null when no line above names the library's cache member. The assertion then ends
        // the test before the pointer is used, and the row number tells which library row it was.
        const Row* mine = nullptr;
        for (const auto& r : rows)
            if (r.to == lib.to && r.at == lib.at) mine = &r;
        ASSERT_NE(mine, nullptr) << "library row " << i;
        expectSameField(lib.from, mine->field);
    }
}

// The smallest feature set the request checks are given here: everything is zero but the host
// interface.
FeatureBits features() {
    FeatureBits f{};
    f.fb_u32HostInterface = 1;
    return f;
}

// Limits wide enough for the requests made below. The spare range agrees with the spare count: 100
// to 107 are 8 identifiers. A request for a spare therefore has to start at 100, while the other
// objects start at 0.
FirmwareCapabilities capabilities() {
    FirmwareCapabilities c{};
    c.fc_u16MaxLogDrv = 32;
    c.fc_u16MaxDiskArray = 16;
    c.fc_u16MaxSpare = 8;
    c.fc_u16FirstSpareId = 100;
    c.fc_u16LastSpareId = 107;
    c.fc_u16MaxArraysPerSpare = 1;
    c.fc_u16MaxPhyDrv = 64;
    c.fc_u8NumControllers = 2;
    c.fc_u8NumHostPorts = 2;
    c.fc_u8CtrlPageItems = 1;
    return c;
}

using PagedCheck = uint32_t (*)(const FeatureBits*, const FirmwareCapabilities*, ObjectQueryRequest*, uint32_t*);

// The length the library's request check asks for one object.
uint32_t checkedLength(PagedCheck check, uint16_t page, uint32_t start, uint16_t arraysPerSpare) {
    const FeatureBits f = features();
    FirmwareCapabilities c = capabilities();
    // Works on a copy of the limits, so that one row can ask with two arrays per spare while the
    // rest keep one.
    c.fc_u16MaxArraysPerSpare = arraysPerSpare;
    ObjectQueryRequest r{};
    r.oqr_u32StartId = start;
    r.oqr_u32Count = 1;
    r.oqr_u16PageCode = page;
    // Larger than the records compared here need. A check that left it untouched would give 60000
    // - 64 = 59936, which would then fail against the simulator's size.
    uint32_t length = 60000;
    EXPECT_EQ(check(&f, &c, &r, &length), 0u);
    return length - 64;
}

TEST(LayoutCrossCheck, RecordSizesAreWhatTheRequestChecksMakeRoomFor) {
    // The last two members have defaults, so most rows stop after the size. A row that sets
    // arraysPerSpare must also write out start, because the values are assigned by position.
    struct Row {
        const char* what;
        PagedCheck check;
        uint16_t page;
        size_t simulator;
        uint32_t start = 0;
        uint16_t arraysPerSpare = 1;  // the disk array and spare sizes grow with it
    };
    // Page 0xFF of the physical drives is compared with the sum of pages 0 and 1, so page 3 is not
    // part of that request. The disk array settings are compared at two arrays per spare, and the
    // spare starts at 100, the first identifier the limits allow.
    const Row rows[] = {
        {"controller page 0", reqdata_checkReqParamCtrlInfo, 0, kSimControllerPage0.size},
        {"controller page 1", reqdata_checkReqParamCtrlInfo, 1, kSimControllerPage1.size},
        {"controller page 2", reqdata_checkReqParamCtrlInfo, 2, kSimControllerPage2.size},
        {"controller settings", reqdata_checkReqParamGetCtrlSettings, 0, kSimControllerSettings.size},
        {"physical drive page 0", reqdata_checkReqParamPhyDrvInfo, 0, kSimDrivePage0.size},
        {"physical drive page 1", reqdata_checkReqParamPhyDrvInfo, 1, kSimDrivePage1.size},
        {"physical drive page 3", reqdata_checkReqParamPhyDrvInfo, 3, kSimDrivePage3.size},
        {"physical drive pages 0 and 1", reqdata_checkReqParamPhyDrvInfo, 0xFF, kSimDrivePage0.size + kSimDrivePage1.size},
        {"physical drive settings", reqdata_checkReqParamGetPDSettings, 0, kSimDriveSettings.size},
        {"logical drive", reqdata_checkReqParamLogDrvInfo, 0, kSimLogicalDrive.size},
        {"logical drive settings", reqdata_checkReqParamGetLDSettings, 0, kSimLogicalDriveSettings.size},
        {"disk array", reqdata_checkReqParamGetArrayInfo, 0, kSimDiskArray.size},
        {"disk array settings", reqdata_checkReqParamGetArraySettings, 0, kSimDiskArraySettings.size, 0, 2},
        {"spare", reqdata_checkReqParamSpareInfo, 0, kSimSpare.size, 100},
    };
    for (const auto& r : rows) {
        // The trace lasts for one turn of the loop and names the row, since the comparison happens
        // with values that do not say which object they belong to.
        SCOPED_TRACE(r.what);
        EXPECT_EQ(checkedLength(r.check, r.page, r.start, r.arraysPerSpare), r.simulator);
    }

    using StatsCheck = uint32_t (*)(const FeatureBits*, const FirmwareCapabilities*, const void*, uint32_t*);
    // Statistics have a check of another type, which takes an untyped request, so they get a table
    // and a loop of their own.
    const struct {
        const char* what;
        StatsCheck check;
        const SimLayout& layout;
    } stats[] = {
        {"controller statistics", reqdata_checkReqParamCtrlStats, kSimControllerStats},
        {"logical drive statistics", reqdata_checkReqParamLogDrvStats, kSimLogicalDriveStats},
        {"physical drive statistics", reqdata_checkReqParamPhyDrvStats, kSimDriveStats},
    };
    for (const auto& s : stats) {
        SCOPED_TRACE(s.what);
        const FeatureBits f = features();
        const FirmwareCapabilities c = capabilities();
        const uint32_t request[2] = {0, 1};
        // Tries both sides of the limit. 72 bytes come before the record, so a record of 100 bytes
        // would need 172, and 171 must be refused. shorter is computed before the first call
        // because the check receives a pointer to exact and may write to it.
        uint32_t exact = static_cast<uint32_t>(72 + s.layout.size), shorter = exact - 1;
        EXPECT_EQ(s.check(&f, &c, request, &exact), 0u);
        EXPECT_EQ(s.check(&f, &c, request, &shorter), 0x107u);
    }
}

// Compares a field with a place and width given by the caller. The width is checked too, because a
// field that starts in the right place but is too narrow or too wide would still decode wrongly.
// The trace reads as family and field name.
void expectAt(const SimLayout& layout, const char* name, size_t offset, size_t width) {
    SCOPED_TRACE(std::string(layout.family) + "." + name);
    const SimField& f = fieldOf(layout, name);
    EXPECT_EQ(f.offset, offset);
    EXPECT_EQ(f.width, width);
}

TEST(LayoutCrossCheck, EventAndSpareRecordsAreTheLibrarysStructures) {
    expectAt(kSimEvent, "time", offsetof(EventRecord, er_u32TimeStamp), 4);
    expectAt(kSimEvent, "controller", offsetof(EventRecord, er_u8ControllerId), 1);
    expectAt(kSimEvent, "device", offsetof(EventRecord, er_u16DeviceId), 2);
    expectAt(kSimEvent, "eventId", offsetof(EventRecord, er_u32EventId), 4);
    expectAt(kSimEvent, "code", offsetof(EventRecord, er_u16EventCode), 2);
    expectAt(kSimEvent, "class", offsetof(EventRecord, er_u16EventClass), 2);
    expectAt(kSimEvent, "data", offsetof(EventRecord, er_au8EventData), 32);
    expectAt(kSimEvent, "severity", offsetof(EventRecord, evt_Severity), 1);
    expectAt(kSimEvent, "sequence", offsetof(EventRecord, evt_SequenceNumber), 2);
    // The whole size must agree as well, since another test lays an EventRecord over the bytes of
    // a reply.
    EXPECT_EQ(kSimEvent.size, sizeof(EventRecord));

    expectAt(kSimSpare, "id", offsetof(SpareInfoRecord, sir_u16SpareId), 2);
    expectAt(kSimSpare, "type", offsetof(SpareInfoRecord, sir_u8SpareType), 1);
    expectAt(kSimSpare, "arrayCount", offsetof(SpareInfoRecord, sir_u32NumArrays), 4);
    // Compared with a plain number because the identifiers form a list and not a single field.
    // Three of them, at 4 bytes each, take bytes 116 to 127.
    EXPECT_EQ(offsetof(SpareInfoRecord, sir_au32ArrayIds), 116u);  // where the simulator lays the array ids

    EXPECT_EQ(kSimRebuildProgress.size, BGA_REBUILD_PROGRESS_SIZE);
    // These four activities share one simulator layout, so the library's four sizes must all equal
    // it. Rebuild progress has a layout of its own and is checked above.
    for (size_t size : {BGA_LDI_PROGRESS_SIZE, BGA_SYNCH_PROGRESS_SIZE, BGA_RC_PROGRESS_SIZE, BGA_SC_PROGRESS_SIZE})
        EXPECT_EQ(kSimProgress.size, size);
}

using namespace sim_tests;

// Sends raw commands to the simulator and decodes the replies with the library, one object kind
// after another. The variable got is reused, which replaces the reply, so record pointers have to
// be taken anew after each send.
TEST_F(Simulator, RepliesDecodeWithTheLibrarysDecoders) {
    SimSubsystemModel m;
    // Changes are made before attach(), which hands the finished model to the simulator. Type 7
    // with speed 3 is what must read as "SATA 6Gb/s" below.
    m.storage.drives[4].set("type", 7);  // a SATA link
    m.storage.drives[4].set("linkSpeed", 3);
    m.storage.spares.push_back(simSpare(101));
    // Index 1 is the spare just added, since the default model already has one, the global spare
    // that drive 3 reports below. The drive and the spare are linked by number: spare 101 uses
    // drive 4.
    m.storage.spares[1].set("drive", 4);
    m.storage.spares[1].set("type", kSimSpareDedicated);
    m.storage.spares[1].set("arrayCount", 3);
    attach(m);

    auto drives = block(0x0408);
    // Byte 8 selects the page, and 0xFF asks for more than one. The count below must still be 5,
    // one for each drive and not one for each record.
    drives[8] = 0xFF;
    auto got = send(drives, 8192);
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountPhyDrvInfo(got.data.data(), got.data.size(), &count), 0u);
    EXPECT_EQ(count, 5u);
    // One drive for each kind of configuration text: an array member, a global spare and a
    // dedicated one. The position in the array counts from 0, so drive 1 is "No.1" although it is
    // the second member.
    const struct {
        uint32_t id;
        const char* config;
    } drivesSeen[] = {{1, "Array0 No.1"}, {3, "Global Spare"}, {4, "Dedicated Spare"}};
    for (const auto& d : drivesSeen) {
        const uint8_t* record = nullptr;
        ASSERT_EQ(decod_locateBufferPhyDrvInfoPrecise(got.data.data(), got.data.size(), d.id, 0, &record), 0u);
        char text[64] = {};
        decod_getStringPhyDrvConfigStatus(text, record);
        EXPECT_STREQ(text, d.config);
        if (d.id == 4) {
            decod_getStringPhyDrvInterface(text, record, nullptr);
            EXPECT_STREQ(text, "SATA 6Gb/s");
        }
    }

    auto spares = block(0x0402);
    // Opcode 0x0402 serves both arrays and spares, and the first identifier decides which:
    // starting at 100 gives spares, while starting at 0 in the next test gives array entries.
    putBlockBe(spares, 6, 100, 2);
    got = send(spares, 4096);
    ASSERT_EQ(decod_getBufferCountSpareInfo(got.data.data(), got.data.size(), &count), 0u);
    EXPECT_EQ(count, 2u);
    const SpareInfoRecord* spare = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(decod_locateBufferSpareInfo(got.data.data(), got.data.size(), 101, &spare, &length), 0u);
    // The length depends on the number of arrays, so the decoder has to report it. The size of
    // SpareInfoRecord would not be a substitute.
    EXPECT_EQ(length, 204u);  // a dedicated spare of three arrays

    // Posted after attach(), so the event reaches the simulator that answers the next command. It
    // is the one runtime event that the count below expects.
    sim->postEvent({{"class", 13}, {"device", 6}});
    auto events = block(0x0704);
    putBlockBe(events, 8, 10, 2);
    events[14] = kSimEventsRuntime;
    got = send(events, 4096);
    ASSERT_EQ(decod_getBufferCountEventInfo(got.data.data(), got.data.size(), &count), 0u);
    ASSERT_EQ(count, 1u);
    char device[EVENT_DEVICE_TEXT_SIZE] = {};
    // The first event starts right after the 64-byte header. The text numbers drives from 1, so
    // device 6 must read as "PD 7".
    decod_getStringEventDeviceId(device, reinterpret_cast<const EventRecord*>(&got.data[64]));
    EXPECT_STREQ(device, "PD 7");

    auto lds = block(0x040B);
    got = send(lds, 4096);
    ASSERT_EQ(decod_getBufferCountLogDrvInfo(got.data.data(), got.data.size(), &count), 0u);
    EXPECT_EQ(count, 1u);
    const uint8_t* ld = nullptr;
    ASSERT_EQ(decod_locateBufferLogDrvInfo(got.data.data(), got.data.size(), 0, &ld), 0u);
    char serial[48] = {};
    // The serial number starts 84 bytes into the record. Its bytes are printed as two hex digits
    // each, with the trailing zero bytes kept, so the text is longer than the name it holds.
    decod_getStringLogDrvSerialNo(serial, ld + 84);
    EXPECT_STREQ(serial, "53494D4C44300000000000000000000000000000");  // "SIMLD0"
}

TEST_F(Simulator, TheArrayConfigurationWalksWithTheLibrarysDecoders) {
    SimSubsystemModel m;
    // Two axles do not divide three drives evenly, so the axles differ in size and a decoder that
    // assumed equal ones would be caught.
    m.storage.logicalDrives[0].set("axleCount", 2);  // RAID 50 of two axles over drives 0, 1 / 2
    m.storage.logicalDrives[0].set("raidLevel", 80);
    m.storage.logicalDrives.push_back(simLogicalDrive(1));
    m.storage.logicalDrives[1].set("array", 0);
    m.storage.logicalDrives[1].set("sectors", 3000);
    attach(m);
    auto b = block(0x0402);
    // Sets the reply length and leaves the first identifier as block() made it, so the read begins
    // with the arrays.
    putBlockBe(b, 10, 65535, 2);
    auto got = send(b, 65535);
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountDiskArrayCfg(got.data.data(), got.data.size(), &count), 0u);
    ASSERT_EQ(count, 1u);
    const uint8_t* entry = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(decod_locateBufferNextDiskArrayCfg(got.data.data(), got.data.size(), 0, &entry, &length), 0u);
    // The header repeats the length of the entry at byte 36. With a single array in the reply the
    // two values must be equal.
    EXPECT_EQ(length, le(got.data, 36, 4));
    uint16_t ids[8] = {};
    // The return value is the number of members, and 8 is the room in ids. The assertion guards
    // the read of ids[2], the last of the three.
    ASSERT_EQ(decod_getDiskArrayPhyDrvIds(entry, length, ids, 8), 3u);
    EXPECT_EQ(ids[2], 2u);
    const uint8_t* ld = nullptr;
    ASSERT_EQ(decod_locateBufferLogDrvInDaPrecise(entry, length, 1, &ld), 0u);
    const uint8_t* axle = nullptr;
    // A logical drive that was not given an axle count still has an axle 0.
    ASSERT_EQ(decod_locateBufferAxleInLogDrv(ld, 0, &axle), 0u);
    // ld now points at logical drive 0, the one with two axles. The two lookups after this depend
    // on it.
    ASSERT_EQ(decod_locateBufferLogDrvInDaPrecise(entry, length, 0, &ld), 0u);
    ASSERT_EQ(decod_locateBufferAxleInLogDrv(ld, 1, &axle), 0u);
    // The member count is two bytes at offset 2 of the axle. Drives 0 and 1 fill the first axle,
    // which leaves one for the second.
    EXPECT_EQ(le(std::vector<uint8_t>(axle, axle + 4), 2, 2), 1u);  // the second axle: one member
    // Indexes 0 and 1 exist, so 2 is the first one past the end and must be refused.
    EXPECT_EQ(decod_locateBufferAxleInLogDrv(ld, 2, &axle), 0x100u);
}

TEST(LayoutCrossCheck, ControllerAndEnclosureFieldsAreWhereTheLibraryReadsThem) {
    expectAt(kSimControllerPage0, "raidStatus", CTRL_INFO_OVERALL_RAID_STATUS_OFFSET, 1);
    expectAt(kSimControllerPage0, "activityCount0", CTRL_INFO_BGA_COUNTS_OFFSET, 2);
    // Checks the last count as well as the first, which fixes the spacing between them. With nine
    // counts of 2 bytes, the last one starts 2 * 8 = 16 bytes after the first.
    expectAt(kSimControllerPage0, "activityCount8", CTRL_INFO_BGA_COUNTS_OFFSET + 2 * (CTRL_INFO_BGA_COUNTS - 1), 2);
    expectAt(kSimControllerPage0, "orphanWatermark", CTRL_INFO_ORPHAN_WATERMARK_OFFSET, 1);
    expectAt(kSimControllerPage0, "state", CTRL_INFO_STATE_OFFSET, 1);

    expectAt(kSimEnclosure, "fans", offsetof(EnclosureInfoRecord, ei_u8NumFans), 1);
    expectAt(kSimEnclosure, "powerSupplies", offsetof(EnclosureInfoRecord, ei_u8NumPowerSupplies), 1);
    expectAt(kSimEnclosure, "slots", offsetof(EnclosureInfoRecord, ei_u8NumSlots), 1);
    expectAt(kSimEnclosure, "voltageSensors", offsetof(EnclosureInfoRecord, ei_u8NumVoltageSensors), 1);
    expectAt(kSimEnclosure, "temperatureSensors", offsetof(EnclosureInfoRecord, ei_u8NumTempSensors), 1);
    expectAt(kSimEnclosure, "maxBatteries", offsetof(EnclosureInfoRecord, ei_u8MaxBatteries), 1);
    expectAt(kSimEnclosure, "productCode", offsetof(EnclosureInfoRecord, ei_u8ProductCode), 1);
    expectAt(kSimEnclosure, "maxControllers", offsetof(EnclosureInfoRecord, ei_u8MaxControllers), 1);
    expectAt(kSimEnclosure, "maxProcessors", offsetof(EnclosureInfoRecord, ei_u8MaxEnclProcessors), 1);
    expectAt(kSimEnclosure, "maxCoolingUnits", offsetof(EnclosureInfoRecord, ei_u8MaxCoolingUnits), 1);
    expectAt(kSimEnclosure, "locatableFrus", offsetof(EnclosureInfoRecord, ei_u8NumLocatableFrus), 1);
    expectAt(kSimEnclosure, "platform", offsetof(EnclosureInfoRecord, ei_u16Platform), 2);
    // The simulator's record may be longer than the structure but not shorter, because the
    // library's structure is laid over the reply and its last member must still lie inside.
    EXPECT_GE(kSimEnclosure.size, sizeof(EnclosureInfoRecord));
}

// Sets a few values in the model, reads them back through the decoders and expects the same
// values. Most differ from one another and sit at various indexes, so a decoder that reads the
// wrong element or section gets a wrong number.
TEST_F(Simulator, ControllerStatusAndTheEnclosureStatusBufferDecode) {
    SimSubsystemModel m;
    // Replaces the default list, so exactly two controllers answer: one running and one that is
    // not there.
    m.controllers = {SimControllerModel(0), SimControllerModel(1)};
    m.controllers[0].set("activityCount3", 1);
    m.controllers[0].set("orphanWatermark", 1);
    m.controllers[1].set("state", -4);
    m.controllers[1].set("raidStatus", 2);
    // A reference into the model, so the changes below reach it. They must be done before
    // attach().
    SimEnclosureModel& e = m.storage.enclosures.at(0);
    e.info.set("productCode", 7);  // one whose temperature statuses are read
    e.fans[1].set("status", 1);
    e.fans[1].set("speedReading", 0x33);
    e.powerSupplies[0].set("status", 32);
    e.slots[7].set("location", 0x18);
    e.temperatureSensors[1].set("temperature", 41);
    e.info.set("pollInterval", 15);
    e.info.set("controllerTemperature", 52);
    attach(m);

    auto info = block(0x0301);
    info[8] = 0;
    auto got = send(info, 4096);
    uint32_t count = 0;
    ASSERT_EQ(decod_getBufferCountCtrlInfo(got.data.data(), got.data.size(), &count), 0u);
    EXPECT_EQ(count, 2u);
    // The last column is the word the decoder makes and not the byte in the record: controller 1
    // stores 2 and must read as 0x8032.
    const struct {
        uint32_t id;
        const char* status;
        uint16_t raid;
    } controllers[] = {{0, "OK, BGA Running, Orphan Watermark", 0x0002}, {1, "Not Present", 0x8032}};
    for (const auto& c : controllers) {
        const uint8_t* record = nullptr;
        ASSERT_EQ(decod_locateBufferCtrlInfoPrecise(got.data.data(), got.data.size(), c.id, 0, &record), 0u);
        char text[96] = {};
        decod_getStringCtrlOpStatusEx(text, record);
        EXPECT_STREQ(text, c.status);
        uint16_t raid = 0;
        decod_getCtrlOverallRaidStatus(record, &raid);
        EXPECT_EQ(raid, c.raid);
    }

    auto enclosure = send(block(0x0F00), 4096);
    // at() throws if the reply ends before byte 64, where the record begins. rec points into
    // enclosure, which therefore has to stay alive and unchanged while the status buffer is read.
    const auto* rec = reinterpret_cast<const EnclosureInfoRecord*>(&enclosure.data.at(64));
    EXPECT_EQ(rec->ei_u8NumFans, 2);
    EXPECT_EQ(rec->ei_u8NumSlots, 8);
    auto statusBlock = block(0x0F01);
    // Kept in a variable of its own because the status decoders need both replies: the enclosure
    // record describes the enclosure whose statuses they read from this buffer.
    auto status = send(statusBlock, 1024);
    ASSERT_EQ(status.data.size(), 1024u);
    const uint8_t* s = status.data.data();
    EXPECT_EQ(decod_getEnclFanStatus(rec, 1, s), 1);
    EXPECT_EQ(decod_getEnclPsuStatus(rec, 0, s), 32);
    EXPECT_EQ(decod_getEnclSlotLocation(rec, 7, s), 0x18);
    EXPECT_EQ(decod_getEnclTemperature(rec, 1, s), 41);
    EXPECT_EQ(decod_getEnclPollInterval(rec, s), 15);
    EXPECT_EQ(decod_getEnclCtrlTemp(rec, s), 52);
    // This threshold and the critical one below are not set in this test, so 50 and 80 come from
    // the model's defaults.
    EXPECT_EQ(decod_getEnclTempThWarning(rec, s), 50);
    EXPECT_EQ(decod_getEnclCtrlTempThCritical(rec, s), 80);
}

TEST_F(Simulator, StatisticsAndIscsiRepliesDecode) {
    // One row for each statistics command, with the number of records expected and the record to
    // look up. The physical drives ask for number 3 of 5, so the search has to step over other
    // records first.
    const struct {
        uint16_t opcode;
        uint8_t type;
        uint32_t records, id;
    } stats[] = {{0x1203, STATS_TYPE_1, 1, 0}, {0x1206, STATS_TYPE_2, 5, 3}, {0x1204, STATS_TYPE_3, 1, 0}};
    for (const auto& st : stats) {
        SCOPED_TRACE(testing::Message() << std::hex << st.opcode);
        // Runs before attach(), so the fixture's own default storage answers: one controller, five
        // drives and one logical drive.
        auto got = send(block(st.opcode), 4096);
        uint32_t count = 0;
        ASSERT_EQ(decod_getBufferCountStats(got.data.data(), got.data.size(), st.type, &count), 0u);
        EXPECT_EQ(count, st.records);
        const uint8_t* record = nullptr;
        ASSERT_EQ(decod_locateBufferStatistics(got.data.data(), got.data.size(), st.id, st.type, &record), 0u);
        // A statistics record begins with the identifier of its object, so this shows that the
        // right record was found and not just some record.
        EXPECT_EQ(record[0], st.id);
    }

    SimSubsystemModel m;
    for (uint16_t id : {1, 2}) {
        // A plain object bound to the port layout, which is what lets setNumber find "id". It is
        // moved into the model on the line after next and not used again.
        SimObject port{&kSimIscsiPort};
        port.setNumber("id", id);
        m.storage.iscsiPorts.push_back(std::move(port));
    }
    // The key is the port number. The value 3 set for port 2 shows up at the end of the test as
    // newest session 2.
    m.storage.iscsiSessions[2] = 3;
    attach(m);
    auto ports = block(0x0E01);
    // Opcode 0x0E01 covers several kinds of data, and byte 8 chooses: 1 for the ports here, 11 for
    // the sessions below.
    ports[8] = 1;
    auto got = send(ports, 4096);
    uint32_t count = 0;
    ASSERT_EQ(decod_getISCSINumOfPorts(got.data.data(), &count), 0u);
    EXPECT_EQ(count, 2u);
    const uint8_t* record = nullptr;
    // Looks for port 2, the second one, so the decoder must pass over port 1 instead of taking the
    // first record.
    ASSERT_EQ(decod_locateISCSIPortData(got.data.data(), 2, &record), 0u);
    EXPECT_EQ(record[0], 2);

    auto sessions = block(0x0E01);
    // Bytes 6 and 7 name the port whose sessions are wanted, big-endian. Port 1 has none set, so a
    // wrong byte order or port number would not give the expected record.
    putBlockBe(sessions, 6, 2, 2);
    sessions[8] = 11;
    got = send(sessions, 520);
    ASSERT_EQ(decod_getISCSINumOfSessions(got.data.data(), &count), 0u);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(decod_locateISCSISessionData(got.data.data(), 0, &record), 0u);
    EXPECT_EQ(record[0], 2);  // the port
    EXPECT_EQ(record[2], 2);  // its newest session
}

}  // namespace

namespace {

// The information fields the array configuration engine reads, which no
// record layout of the design places: where the simulator keeps them.
TEST(LayoutCrossCheck, TheArrayEnginesInformationFieldsAreWhereTheSimulatorKeepsThem) {
    // Pairs a simulator field with the offset the library's engine uses. The width is a plain
    // number because the library's constants give the start of a field and not its size.
    struct Row {
        const SimLayout& layout;
        const char* field;
        size_t at;
        uint32_t width;
    };
    const Row rows[] = {
        {kSimDrivePage0, "status", tidecore::kPhyDrvStatusAt, 4},
        {kSimDrivePage0, "sectors", tidecore::kPhyDrvSectorsAt, 8},
        {kSimDrivePage0, "configurableSectors", tidecore::kPhyDrvConfigurableAt, 8},
        {kSimDrivePage0, "mediaType", tidecore::kPhyDrvMediaTypeAt, 1},
        {kSimLogicalDrive, "array", tidecore::kLogDrvArrayAt, 2},
        {kSimControllerPage0, "logicalDrives", tidecore::kCtrlLogDrvCountAt, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.field);
        const SimField* f = r.layout.find(r.field);
        // Ends the test at the first name that is missing, before the pointer is used. The trace
        // set above says which name it was.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->offset, r.at);
        EXPECT_EQ(f->width, r.width);
    }
}

TEST(LayoutCrossCheck, TheDeviceReadsImageHeadersWhereTheLibraryLaysThemOut) {
    struct Row {
        const SimLayout& layout;
        const char* field;
        size_t at, width;
    };
    // The names are the simulator's and the offsets come from the library's structures through
    // offsetof, so a changed member order or padding in a structure fails here.
    const Row rows[] = {
        {kSimGvImageHeader, "modelCode", offsetof(GVImageHeader_t, gv_u16ModelCode), 2},
        {kSimGvImageHeader, "boardCode", offsetof(GVImageHeader_t, gv_u16BoardCode), 2},
        {kSimGvImageHeader, "variantCode", offsetof(GVImageHeader_t, gv_u16VariantCode), 2},
        {kSimGvImageHeader, "productId", offsetof(GVImageHeader_t, gv_u16ProductId), 2},
        {kSimGvImageHeader, "crc", offsetof(GVImageHeader_t, gv_u32Crc), 4},
        {kSimGvImageHeader, "productFlag", offsetof(GVImageHeader_t, gv_u8ProductFlag), 1},
        {kSimCvxfImageHeader, "signature", offsetof(ImgHeader, ih_u32CvxSignature), 4},
        {kSimCvxfImageHeader, "imageSize", offsetof(ImgHeader, ih_u32ImageSize), 4},
        {kSimCvxfImageHeader, "productType", offsetof(ImgHeader, ih_u32ProductType), 4},
        {kSimCvxfImageHeader, "flashType", offsetof(ImgHeader, ih_u16FlashType), 2},
        {kSimCvxfImageHeader, "major", offsetof(ImgHeader, ih_u8Major), 1},
        {kSimCvxfImageHeader, "checksumType", offsetof(ImgHeader, ih_u8CheckSumType), 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.field);
        const SimField& f = fieldOf(r.layout, r.field);
        EXPECT_EQ(f.offset, r.at);
        EXPECT_EQ(f.width, r.width);
    }
    // The sizes must match too. Agreement of the listed fields would not reveal bytes added or
    // dropped after the last of them.
    EXPECT_EQ(kSimGvImageHeader.size, sizeof(GVImageHeader_t));
    EXPECT_EQ(kSimCvxfImageHeader.size, sizeof(ImgHeader));
    // The expected place is written as a number here, so moving this field in the simulator's page
    // 1 has to be a deliberate change in both spots.
    EXPECT_EQ(fieldOf(kSimControllerPage1, "cpldChipType").offset, 82u);
}

}  // namespace
