// The drive-health calls over the drives of a simulated subsystem, through
// the whole road: the SMART commands, the drive pass-through, the
// simulated drives' answers, the decoders and the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "storage/api/smart_commands.h"
#include "testing/file_text.h"
#include "testing/simulated_storage.h"
#include "testing/simulator/sim_layouts.h"
#include "tidecore/result_codes.h"
#include "tidecore/smart_health.h"

namespace {

using namespace testing_support;

const std::string kFixtures = CORVANE_SOURCE_DIR "/storage/api/tests/health_reports/";

// A subsystem of five drives: 0 a healthy SATA drive, 1 a failing SATA
// drive, 2 a healthy SAS drive, 3 a failing SAS drive, 4 a SAS drive with
// its exceptions off.
SimSubsystemModel healthModel() {
    // Drives that are not changed here keep the simulator's defaults. Type 1 makes drives 0 and 1
    // SATA; the others stay SAS.
    SimSubsystemModel m;
    auto& d = m.storage.drives;
    for (uint16_t i : {0, 1}) {
        d[i].set("type", 1);
        d[i].set("model", i == 0 ? "SIM SATA 2TB" : "SIM SATA 4TB");
    }
    d[1].set("healthFailing", 1);
    d[1].set("reallocatedSectors", 1960);
    d[1].set("pendingSectors", 24);
    d[1].set("uncorrectableSectors", 24);
    d[1].set("ataErrors", 7);
    d[3].set("healthFailing", 1);
    d[3].set("uncorrectedReads", 12);
    d[4].set("smartEnabled", 0);
    return m;
}

class SmartCalls : public ::testing::Test {
protected:
    void SetUp() override {
        // This global outlives a test: once a drive has refused the 6-byte mode commands it stays
        // at 10. It is reset so that the command bytes expected below do not depend on which test
        // ran before.
        tidecore::api::g_modese_len = 0;
        // A new subsystem for each test, so changed drive settings do not leak into the next one.
        storage = std::make_unique<SimulatedStorage>(std::vector<SimSubsystemModel>{healthModel()});
    }
    SimulatedSubsystem& sim() { return storage->subsystem(); }
    static uint64_t dev() { return SimulatedStorage::device(); }
    // Takes the drive's id, which counts from 0, while requests use PdIds that count from 1. The
    // id must exist, because the result of find() is dereferenced unchecked.
    SimObject& drive(uint16_t id) { return *sim().storage().find(sim().storage().drives, id); }

    // A request for the drives with these PdIds (drive id + 1) and types.
    SmartRequest& request(std::vector<std::pair<uint16_t, uint8_t>> list, uint32_t kind = 0) {
        // The records start as zeroes, so a state or sense found in one later was put there by a
        // call. Rebuilding the vector makes pointers from earlier record() calls invalid.
        records.assign(list.size() * SMART_DRIVE_RECORD_SIZE, 0);
        for (size_t i = 0; i < list.size(); ++i) {
            uint8_t* r = record(i);
            std::memcpy(r + SMART_DRIVE_PDID, &list[i].first, 2);
            r[SMART_DRIVE_TYPE] = list[i].second;
            // PdId 2 is drive 1, hence the - 1. The model text comes from the simulated drive, and
            // the report prints it from the record.
            const std::string model = drive(static_cast<uint16_t>(list[i].first - 1)).text("model");
            std::memcpy(r + SMART_MODEL_NUMBER, model.c_str(), model.size() + 1);
        }
        req = {};
        req.sr_u32Count = static_cast<uint32_t>(list.size());
        req.sr_u32Kind = kind;
        // req only points at records, so the two have to stay together: a further call of
        // request() replaces both.
        req.sr_pDrives = records.data();
        return req;
    }
    uint8_t* record(size_t i) { return &records[i * SMART_DRIVE_RECORD_SIZE]; }
    std::string report() {
        // 128 KiB of zeroes for the decoder to fill. Returning c_str() ends the string at the
        // first NUL and so drops the unused rest.
        std::string text(1 << 17, '\0');
        EXPECT_EQ(diskutil_decod_smartLog(text.data(), text.size(), &req), 0u);
        return text.c_str();
    }
    // The drive commands that reached the drives: the command phases' CDBs.
    std::vector<std::vector<uint8_t>> driveCommands() {
        std::vector<std::vector<uint8_t>> out;
        // A pass-through takes several recorded requests. The one that carries the drive's command
        // has at least 64 bytes of data out: the command in the first 16, and any data for the
        // drive from byte 64 on.
        for (const auto& r : sim().recorded())
            if (r.opcode() >= 0x0D80 && r.opcode() <= 0x0D85 && r.dataOut.size() >= 64)
                out.emplace_back(r.dataOut.begin(), r.dataOut.begin() + 16);
        return out;
    }

    std::unique_ptr<SimulatedStorage> storage;
    std::vector<uint8_t> records;
    SmartRequest req{};
};

std::string fixture(const char* name) { return readFile(kFixtures + name + ".txt"); }

// The pages asked by LOG SENSE commands (page, allocation length), in order.
std::vector<std::pair<uint8_t, uint16_t>> logSenses(const std::vector<std::vector<uint8_t>>& commands) {
    // The mask 0x3F leaves the page number and drops the two page control bits above it. The
    // allocation length is in bytes 7-8, high byte first.
    std::vector<std::pair<uint8_t, uint16_t>> out;
    for (const auto& c : commands)
        if (c[0] == 0x4D) out.emplace_back(c[2] & 0x3F, static_cast<uint16_t>(c[7] << 8 | c[8]));
    return out;
}

TEST_F(SmartCalls, ReportsOfHealthyAndFailingSataAndSasDrivesAreThoseOfTheFixtures) {
    // The five drives in the order of their PdIds, type 1 for SATA and 4 for SAS. The expected
    // report joins the fixtures in this same order.
    request({{1, 1}, {2, 1}, {3, 4}, {4, 4}, {5, 4}}, SMART_INFO_VERBOSE);
    ::testing::internal::CaptureStdout();
    const uint32_t rc = diskutil_smartGetInfo(dev(), 1, &req);
    // The capture is ended before rc is checked, so a failing ASSERT does not leave standard
    // output captured.
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0u);
    EXPECT_EQ(report(), fixture("sata_healthy") + fixture("sata_failing") + fixture("sas_healthy") +
                            fixture("sas_failing") + fixture("sas_exceptions_off"));
    // Each SAS drive lists its log pages on standard output, and shows its
    // informational exceptions page there.
    const std::string listing = "support page: 0x0 0x2 0x3 0x5 0x6 0xd 0xe 0x10 0x2f\n";
    size_t listings = 0;
    for (size_t at = out.find(listing); at != std::string::npos; at = out.find(listing, at + 1)) ++listings;
    // One listing for each of the three SAS drives; the two SATA drives print none.
    EXPECT_EQ(listings, 3u);
    // The printed length of 12 counts the 4-byte page header as well: the header's own length
    // field says 8.
    EXPECT_NE(out.find("Page 0x2F, data length : 12\n2f 00 00 08 00 00 03 04 5d 00 21 00 \n"), std::string::npos);
    // The health texts keep to their 16-byte fields.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record(1) + SMART_ATA_HEALTH_TEXT)), "FAILURE [asc=5d");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record(3) + SMART_SCSI_HEALTH_TEXT)), "FAILURE PREDICT");
}

TEST_F(SmartCalls, BasicCollectionAsksForStateHealthAndValuesOnly) {
    request({{1, 1}, {3, 4}}, SMART_INFO_BASIC);
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(diskutil_smartGetInfo(dev(), 1, &req), 0u);
    ::testing::internal::GetCapturedStdout();
    const auto commands = driveCommands();
    // SATA: IDENTIFY, RETURN STATUS, READ DATA, each a register block.
    ASSERT_GE(commands.size(), 3u);
    // Byte 11 of the register block is the ATA command: 0xEC is IDENTIFY DEVICE and 0xB0 is SMART.
    // For SMART, byte 1 selects the operation (0xDA return status, 0xD0 read data), and 0x4F and
    // 0xC2 are the signature values that the ATA standard demands with it.
    EXPECT_EQ(commands[0][11], 0xEC);
    EXPECT_EQ((std::vector<uint8_t>{commands[1][1], commands[1][7], commands[1][9], commands[1][11]}),
              (std::vector<uint8_t>{0xDA, 0x4F, 0xC2, 0xB0}));
    EXPECT_EQ(commands[2][1], 0xD0);
    // Bytes 14-15 give the transfer length, high byte first: one 512-byte sector.
    EXPECT_EQ(commands[2][14] << 8 | commands[2][15], 512);
    // SAS: the exceptions page (current and changeable values), then the
    // log pages, each asked for its header first and then as a whole: a
    // list of 9 pages is read as 14 bytes (9 rounded up to 10, plus 4), the
    // self-test results as 404.
    EXPECT_EQ(commands[3][0], 0x1A);
    // Both are MODE SENSE for page 0x1C. The upper two bits of this byte select the values: 00 for
    // the current ones and 01 for the changeable ones, so 0x40 | 0x1C gives 0x5C.
    EXPECT_EQ(commands[3][2], 0x1C);
    EXPECT_EQ(commands[4][2], 0x5C);
    EXPECT_EQ(logSenses(commands), (std::vector<std::pair<uint8_t, uint16_t>>{
                                       {0x00, 4}, {0x00, 14}, {0x10, 4}, {0x10, 404}, {0x2F, 4}, {0x2F, 12},
                                       {0x0D, 4}, {0x0D, 16}, {0x0E, 4}, {0x0E, 40}}));
    EXPECT_EQ(commands.back()[0], 0x4D);
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](const auto& c) { return c[0] == 0x03; }), 1)
        << "a healthy drive's exceptions page names no ASC: REQUEST SENSE is asked";
    // In this field 1 means SMART is on, 2 that a self-test is running and 0 that SMART is off or
    // could not be read.
    EXPECT_EQ(record(0)[SMART_DRIVE_STATE], 1);
    EXPECT_EQ(record(1)[SMART_DRIVE_STATE], 1);
    EXPECT_EQ(record(1)[SMART_SCSI_TEMPERATURE], 32);
}

TEST_F(SmartCalls, ASilentDriveFailsAloneAndTheOtherDrivesAreStillServed) {
    // The silent drive stands in the middle, so the results show both that the drive before it
    // keeps its values and that the one after it is still asked.
    drive(1).set("silent", 1);
    request({{1, 1}, {2, 1}, {3, 4}}, SMART_INFO_BASIC);
    ::testing::internal::CaptureStdout();
    const uint32_t rc = diskutil_smartGetInfo(dev(), 1, &req);
    ::testing::internal::GetCapturedStdout();
    // The call's result is the failing drive's own code, built from its sense data: key 0x0B, ASC
    // 0x08, ASCQ 0x01. The same sense is kept in that drive's record.
    ASSERT_TRUE(isCMICErrorCode(rc));
    EXPECT_EQ(getCMICErrorSenseKey(rc), 0x0B);
    EXPECT_EQ(getCMICErrorAsc(rc), 0x08);
    EXPECT_EQ(getCMICErrorAscq(rc), 0x01);
    // At least 14 bytes are needed for the ASCQ, which is byte 13 of fixed-format sense.
    EXPECT_GE(record(1)[SMART_DRIVE_SENSE_LENGTH], 14);
    EXPECT_EQ(record(1)[SMART_DRIVE_SENSE + 12], 0x08);
    EXPECT_EQ(record(1)[SMART_DRIVE_STATE], 0);
    EXPECT_EQ(record(0)[SMART_DRIVE_STATE], 1);
    EXPECT_EQ(record(2)[SMART_DRIVE_STATE], 1);
    const std::string text = report();
    // A drive without data shows only its header and the state "Disable"; the separator of 79
    // dashes and the next drive follow at once.
    EXPECT_NE(text.find("PdId: 2\nModel Number: SIM SATA 4TB\nDrive Type: SATA\nSMART Status: Disable\n" +
                        std::string(79, '-') + "\nPdId: 3\n"),
              std::string::npos);
    EXPECT_NE(text.find("PdId: 3\nModel Number: SIM SAS 1TB\nDrive Type: SAS\nSMART Status: Enable\n"
                        "SMART Health Status: OK\nCurrent Drive Temperature:     32 C\n"),
              std::string::npos);
    // The command calls go on past it too, and give its failure.
    sim().clearRecord();
    EXPECT_EQ(diskutil_smartStopTest(dev(), 1, &req), rc);
    size_t served = 0;
    // Counts both forms of the stop: SEND DIAGNOSTIC (0x1D in byte 0) for the SAS drive and SMART
    // (0xB0 in byte 11) for the two SATA drives, 1 + 2 = 3.
    for (const auto& c : driveCommands()) served += c[0] == 0x1D || c[11] == 0xB0;
    EXPECT_EQ(served, 3u) << "each drive was asked, the silent one too";
}

TEST_F(SmartCalls, EnablingAndDisablingChangeTheDrivesOnlyWhenTheyAreNotAsAsked) {
    // One drive of each kind that starts out opposite: PdId 1 is SATA with SMART on, PdId 5 is SAS
    // with its exceptions off.
    request({{1, 1}, {5, 4}});
    const auto modeSelects = [&] {
        std::vector<std::vector<uint8_t>> out;
        // 0x0D80 is the pass-through that carries data to a drive, and here that is MODE SELECT
        // alone. The data is copied, so it survives the clearRecord() calls.
        for (const auto& r : sim().recorded(0x0D80)) out.push_back(r.dataOut);
        return out;
    };
    ASSERT_EQ(diskutil_smartEnable(dev(), 1, &req), 0u);
    EXPECT_EQ(drive(4).number("smartEnabled"), 1u);
    auto selects = modeSelects();
    // Only the SAS drive gets one: SMART on a SATA drive is switched by a command without data.
    ASSERT_EQ(selects.size(), 1u);
    // Refers into selects, so it must not be used after selects is assigned again below.
    const auto& list = selects[0];
    EXPECT_EQ(list[0], 0x15);
    EXPECT_EQ(list[1], 0x11) << "PF, and SP for a page that can be saved";
    // 4 bytes of header, 8 of block descriptor and 12 of page make 24. The page therefore starts
    // at byte 12 of the list, which is byte 64 + 12 of the recorded data.
    EXPECT_EQ(list[4], 24) << "header, one block descriptor and the page";
    EXPECT_EQ(list[64], 0) << "the mode data length goes as 0";
    EXPECT_EQ(list[64 + 2] & 0x10, 0) << "the header's bit 4 is cleared";
    EXPECT_EQ(list[64 + 12], 0x1C) << "without its PS bit";
    EXPECT_EQ(list[64 + 14], 0x10) << "EWASC, exceptions on";
    EXPECT_EQ(list[64 + 15], 6);

    sim().clearRecord();
    // The drives now have the state that is asked for. The SAS page is read and compared first, so
    // no MODE SELECT goes out and the drive is not made to save the same page again.
    ASSERT_EQ(diskutil_smartEnable(dev(), 1, &req), 0u);
    EXPECT_TRUE(modeSelects().empty()) << "the page was as asked already";

    ASSERT_EQ(diskutil_smartDisable(dev(), 1, &req), 0u);
    EXPECT_EQ(drive(0).number("smartEnabled"), 0u);
    EXPECT_EQ(drive(4).number("smartEnabled"), 0u);
    selects = modeSelects();
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0][64 + 14], 0x08) << "DEXCPT set, EWASC and TEST clear";
    // Again: a SATA drive with SMART off refuses every SMART command but
    // the enable (its failure is the call's), the SAS drive needs nothing.
    sim().clearRecord();
    const uint32_t again = diskutil_smartDisable(dev(), 1, &req);
    // The SATA drive's refusal (key 0x0B) is the result of the call, although the SAS drive behind
    // it needed no change.
    EXPECT_EQ(getCMICErrorSenseKey(again), 0x0B) << std::hex << again;
    EXPECT_TRUE(modeSelects().empty());

    // A SATA drive with SMART off shows its header and state only.
    request({{1, 1}});
    ASSERT_EQ(diskutil_smartGetInfo(dev(), 1, &req), 0u);
    EXPECT_EQ(report(), std::string(79, '-') + "\nPdId: 1\nModel Number: SIM SATA 2TB\nDrive Type: SATA\nSMART Status: Disable\n");
    // IDENTIFY alone tells that SMART is off, and the further SMART commands, which the drive
    // would refuse, are not sent.
    EXPECT_EQ(driveCommands().back()[11], 0xEC) << "nothing but IDENTIFY was asked";
}

TEST_F(SmartCalls, ARefusedModeSelectOrModeSenseIsReported) {
    request({{5, 4}});
    // Scripts a single refusal with status 0x02, key 5 and ASC 0x26 for the next data-out
    // pass-through. It is used up by one command, so the enable further down succeeds.
    sim().scriptSense(SimSense{0x02, 0x05, 0x26, 0x00}, 1, 0x0D80);  // invalid field in the parameter list
    // A refused mode command gives a plain 1 and not a CMIC code. The drive's reason is found in
    // its record's sense data.
    EXPECT_EQ(diskutil_smartEnable(dev(), 1, &req), 1u);
    EXPECT_EQ(drive(4).number("smartEnabled"), 0u);
    EXPECT_EQ(record(0)[SMART_DRIVE_SENSE + 12], 0x26);

    ASSERT_EQ(diskutil_smartEnable(dev(), 1, &req), 0u);
    sim().scriptSense(SimSense{0x02, 0x05, 0x26, 0x00}, 1, 0x0D80);
    EXPECT_EQ(diskutil_smartDisable(dev(), 1, &req), 1u) << "a disable that did not happen is not a success";
    EXPECT_EQ(drive(4).number("smartEnabled"), 1u);
    // Without a drive record the call gives a code of its own instead of sending a command.
    EXPECT_EQ(tidecore::api::scsiDisableSmart(dev(), 1, nullptr), tidecore::api::kMissingRecord);

    // A drive that refuses MODE SENSE(6) is asked with the 10-byte commands
    // from the next call on.
    tidecore::api::g_modese_len = 0;
    // ASC 0x20 says that the drive does not know the command. That is what makes the library
    // change to the 10-byte forms; 0x0D81 is the pass-through that brings data back.
    sim().scriptSense(SimSense{0x02, 0x05, 0x20, 0x00}, 1, 0x0D81);
    // The call that meets the refusal still fails. It only stores the new length, so the caller
    // has to ask again.
    EXPECT_EQ(diskutil_smartDisable(dev(), 1, &req), 1u);
    EXPECT_EQ(tidecore::api::g_modese_len, 10);
    sim().clearRecord();
    ASSERT_EQ(diskutil_smartDisable(dev(), 1, &req), 0u);
    EXPECT_EQ(drive(4).number("smartEnabled"), 0u);
    const auto commands = driveCommands();
    ASSERT_FALSE(commands.empty());
    // 0x5A is MODE SENSE(10), and 0x55 below is MODE SELECT(10).
    EXPECT_EQ(commands[0][0], 0x5A);
    const auto selects = sim().recorded(0x0D80);
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].dataOut[0], 0x55);
    // The 10-byte form has a header of 8 bytes instead of 4, so the list is 8 + 8 + 12 = 28 bytes
    // long.
    EXPECT_EQ(selects[0].dataOut[8], 28) << "parameter list length in bytes 7-8";
}

TEST_F(SmartCalls, SelfTestsStartRunAndStopOnEachKindOfDrive) {
    request({{1, 1}, {3, 4}}, SMART_TEST_SHORT);
    ASSERT_EQ(diskutil_smartStartTest(dev(), 1, &req), 0u);
    auto commands = driveCommands();
    ASSERT_EQ(commands.size(), 2u);
    // For the SATA drive 0xD4 starts an off-line routine and byte 5 names it: 1 short, 2 extended,
    // 0x7F abort. For the SAS drive the self-test code is in the top three bits of byte 1: 1 << 5
    // = 0x20 is the short background test, 2 << 5 = 0x40 the extended one and 4 << 5 = 0x80 the
    // abort.
    EXPECT_EQ((std::vector<uint8_t>{commands[0][1], commands[0][5], commands[0][11]}), (std::vector<uint8_t>{0xD4, 1, 0xB0}));
    EXPECT_EQ((std::vector<uint8_t>{commands[1][0], commands[1][1]}), (std::vector<uint8_t>{0x1D, 0x20}));
    for (const auto& r : sim().recorded()) {
        if (r.opcode() >= 0x0D80 && r.opcode() <= 0x0D85) {
            EXPECT_EQ(r.opcode(), 0x0D82) << "no data either way";
        }
    }

    // Only the kind is changed. The request keeps its records, and the collection fills in the
    // states of the tests that were just started.
    req.sr_u32Kind = SMART_INFO_BASIC;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(diskutil_smartGetInfo(dev(), 1, &req), 0u);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(record(0)[SMART_DRIVE_STATE], 2);
    EXPECT_EQ(record(1)[SMART_DRIVE_STATE], 2);
    EXPECT_NE(report().find("SMART Status: Inprogress...\nSMART Health Status: OK\n"), std::string::npos);

    sim().clearRecord();
    ASSERT_EQ(diskutil_smartStopTest(dev(), 1, &req), 0u);
    commands = driveCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0][5], 0x7F);
    EXPECT_EQ(commands[1][1], 0x80);
    // Clears the state 2 that the collection during the test left in the record.
    std::memset(record(0) + SMART_DRIVE_STATE, 0, 1);
    req.sr_u32Kind = SMART_INFO_VERBOSE;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(diskutil_smartGetInfo(dev(), 1, &req), 0u);
    ::testing::internal::GetCapturedStdout();
    const std::string text = report();
    EXPECT_NE(text.find("# 1 Short offline       Aborted by host                  12000    [-   -    -]\n"), std::string::npos);
    EXPECT_NE(text.find("# 1  Background short  Interrupted ('-X' switch)    -  13462    [-   -    -]\n"), std::string::npos);

    // The extended test; a kind that names no test sends nothing.
    sim().clearRecord();
    req.sr_u32Kind = SMART_TEST_EXTENDED;
    ASSERT_EQ(diskutil_smartStartTest(dev(), 1, &req), 0u);
    commands = driveCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0][5], 2);
    EXPECT_EQ(commands[1][1], 0x40);
    sim().clearRecord();
    // Kinds 3 here and 2 below are valid for neither call. Both calls give 0 without sending
    // anything, so a result of 0 does not prove that a test was started.
    req.sr_u32Kind = 3;
    EXPECT_EQ(diskutil_smartStartTest(dev(), 1, &req), 0u);
    req.sr_u32Kind = 2;
    EXPECT_EQ(diskutil_smartGetInfo(dev(), 1, &req), 0u);
    EXPECT_TRUE(driveCommands().empty());
}

TEST_F(SmartCalls, RequestsThatCannotBeWalkedStopWhereTheyFail) {
    // Type 2 is neither SATA (1) nor SAS (4). Unlike a silent drive, which is passed over, it ends
    // the walk, so the drives before it have already been served when the call fails.
    request({{1, 1}, {2, 2}, {3, 4}}, SMART_TEST_SHORT);
    EXPECT_EQ(diskutil_smartStartTest(dev(), 1, &req), 0x402u);
    const auto commands = driveCommands();
    ASSERT_EQ(commands.size(), 1u) << "the drive before the unknown type was handled, the one after it not";
    EXPECT_EQ(commands[0][11], 0xB0);
    EXPECT_EQ(diskutil_smartEnable(dev(), 1, nullptr), 0x402u);
    SmartRequest none{};
    EXPECT_EQ(diskutil_smartGetInfo(dev(), 1, &none), 0x402u);
    // A null drive list is refused even with a count of 0, but with a list in place a count of 0
    // is a request that succeeds without doing anything.
    none.sr_pDrives = records.data();
    sim().clearRecord();
    // The five calls have the same type, which lets the braced list be walked with auto.
    for (auto call : {diskutil_smartEnable, diskutil_smartDisable, diskutil_smartStartTest, diskutil_smartStopTest,
                      diskutil_smartGetInfo})
        EXPECT_EQ(call(dev(), 1, &none), 0u) << "no drives";
    EXPECT_TRUE(sim().recorded().empty());
}

TEST_F(SmartCalls, AnIdentifyWithoutItsValidityPatternLeavesSmartOff) {
    // Word 85 says SMART is on, word 87 carries 10 in bits 15-14: not valid.
    sim().setHandler(0x0D81, [](SimulatedSubsystem& s, const SimCommand& c) {
        std::vector<uint8_t> identify(512, 0);
        // ATA words have their low byte first, so word 85 starts at byte 170, and its bit 0 tells
        // that SMART is enabled. Byte 175 is the high byte of word 87; 0x80 there gives 10 in bits
        // 15-14, where a valid word has 01.
        identify[85 * 2] = 0x01;
        identify[87 * 2 + 1] = 0x80;
        // The IDENTIFY data is stored as the drive's reply and not returned by the handler itself,
        // whose own answer is empty.
        s.channelState().driveReplies[c.block[4]] = {c.be16(8), identify};
        return SimReply{};
    });
    request({{1, 1}}, SMART_INFO_VERBOSE);
    // Set to 1 beforehand, so that the 0 found afterwards must have been written by the call.
    record(0)[SMART_DRIVE_STATE] = 1;
    ASSERT_EQ(diskutil_smartGetInfo(dev(), 1, &req), 0u);
    EXPECT_EQ(record(0)[SMART_DRIVE_STATE], 0);
    EXPECT_EQ(record(0)[SMART_ATA_IDENTIFY + 85 * 2], 0x01) << "the data was kept";
    EXPECT_EQ(driveCommands().size(), 1u) << "nothing but IDENTIFY";
}

// The exceptions page and what switching it needs: 0 when it is as asked
// already (nothing sent), 0x101 when a MODE SELECT would go out (there is no
// record to send it with), -22 for a page that cannot be used.
TEST(SmartExceptionsPage, OnlyAPageThatIsNotAsAskedIsSent) {
    using namespace tidecore::api;
    // MODE SENSE(6): header with 8 bytes of block descriptors, the page at 12.
    const auto page = [](uint8_t flags, uint8_t mrie, uint32_t count, bool changeable, uint8_t length = 6) {
        SmartIecPage p{};
        p.gotCurrent = 1;
        p.gotChangeable = changeable;
        p.modeSenseLength = length;
        uint8_t* c = p.current;
        // The page follows the header and an 8-byte block descriptor: 4 + 8 = 12 for the 6-byte
        // command and 8 + 8 = 16 for the 10-byte one.
        const size_t at = length == 10 ? 16 : 12;
        // The mode data length does not count its own field: 24 bytes in all give 23 in the
        // one-byte field, and 28 give 26 in the two-byte field. The value 8 is the length of the
        // block descriptors.
        if (length == 10) c[1] = 26, c[7] = 8; else c[0] = 23, c[3] = 8;
        // 0x9C is page 0x1C with its PS bit set, and 0x0A says that 10 more bytes follow, which
        // makes a page of 12.
        c[at] = 0x9C, c[at + 1] = 0x0A, c[at + 2] = flags, c[at + 3] = mrie;
        c[at + 11] = static_cast<uint8_t>(count);
        // The changeable values get the same header, so that the page is found at the same offset
        // in both buffers. In the page itself, a bit set in the mask marks a bit that may be
        // changed.
        std::memcpy(p.changeable, p.current, at);
        const uint8_t mask[] = {0x9C, 0x0A, 0x9D, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        std::memcpy(p.changeable + at, mask, sizeof mask);
        return p;
    };
    struct Case {
        const char* name;
        SmartIecPage page;
        bool enable;
        uint32_t result;
    };
    // A difference counts only where the mask allows a change. MRIE 2 instead of 6 with a zero
    // mask byte sends nothing, while a report count of 5 does. With only the flags changeable, the
    // flags alone are reason enough to send. Disabling needs DEXCPT set and EWASC clear, so 0x18
    // still goes out. In the last case a descriptor length of 58 puts the page at 4 + 58 = 62,
    // beyond the 24 bytes of the reply.
    const Case cases[] = {
        {"on already", page(0x10, 6, 1, true), true, 0},
        {"on already (10)", page(0x10, 6, 1, true, 10), true, 0},
        {"on, other report count", page(0x10, 6, 5, true), true, kMissingRecord},
        {"off", page(0x08, 6, 1, true), true, kMissingRecord},
        {"off, nothing changeable but the flags", [&] { auto p = page(0x08, 2, 0, true); std::memset(p.changeable + 15, 0, 9); return p; }(), true, kMissingRecord},
        {"on, MRIE not changeable", [&] { auto p = page(0x10, 2, 1, true); p.changeable[15] = 0; return p; }(), true, 0},
        {"disable when off already", page(0x08, 6, 1, true), false, 0},
        {"disable when on", page(0x10, 6, 1, true), false, kMissingRecord},
        {"disable with DEXCPT and EWASC", page(0x18, 6, 1, false), false, kMissingRecord},
        {"no current values", [&] { auto p = page(0x10, 6, 1, true); p.gotCurrent = 0; return p; }(), true, kNoUsablePage},
        {"page beyond the reply", [&] { auto p = page(0x10, 6, 1, true); p.current[3] = 58; return p; }(), false, kNoUsablePage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The null record stops the call just where it would send, so the decision is tested
        // without a simulated drive.
        EXPECT_EQ(_scsiSetExceptionControlAndWarning(0, 0, nullptr, c.enable, &c.page), c.result);
    }
    EXPECT_EQ(_scsiSetExceptionControlAndWarning(0, 0, nullptr, true, nullptr), kNoUsablePage);
    int response = 0;
    const SmartIecPage p = page(0x10, 6, 1, true, 10);
    EXPECT_EQ(_scsiModePageOffset(p.current, 10, &response), 16);
    // The total size of the reply comes from the header: 26, plus the 2 bytes of the length field
    // itself.
    EXPECT_EQ(response, 28);
}

}  // namespace
