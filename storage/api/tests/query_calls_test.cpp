// The query and settings calls end to end: call, checks, the communication
// layer, pool, line, transport and the simulated subsystem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "storage/transport/firmware_command_table.h"
#include "storage/api/query_command.h"
#include "storage/decode/reply_walk.h"
#include "testing/simulated_storage.h"
#include "testing/simulator/sim_model.h"
#include "testing/temp_dir.h"
#include "tidecore/error_handler.h"
#include "tidecore/i2_background.h"
#include "tidecore/i2_drives.h"
#include "tidecore/i2_enclosure.h"
#include "tidecore/i2_iscsi.h"
#include "tidecore/i2_statistics.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/result_codes.h"

namespace {

using namespace testing_support;
using tidecore::Cmd;


// Assembles up to eight bytes with the lowest first, whatever the host's byte order: 18 04 00 00
// gives 0x0418, or 1048. The checked at() throws if the vector ends early, so a short reply fails
// the test instead of reading past the end.
uint64_t le(const std::vector<uint8_t>& d, size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= uint64_t(d.at(at + i)) << (8 * i);
    return v;
}
// Stops at the first zero byte or after width bytes, so a name that fills its whole field needs no
// terminator. Only the first byte is range-checked; the caller must pick a field that lies wholly
// inside the vector.
std::string text(const std::vector<uint8_t>& d, size_t at, size_t width) {
    return std::string(reinterpret_cast<const char*>(&d.at(at)), strnlen(reinterpret_cast<const char*>(&d.at(at)), width));
}

// Fields not set here stay zero through the value initialisation. Tests that make several calls
// build a new request for each one, so none depends on what an earlier call left in it.
ObjectQueryRequest query(uint32_t start, uint32_t count, uint16_t page = 0, uint8_t variant = 0) {
    ObjectQueryRequest r{};
    r.oqr_u32StartId = start;
    r.oqr_u32Count = count;
    r.oqr_u16PageCode = page;
    r.oqr_u8Variant = variant;
    return r;
}

// Builds the raw request of the calls that take packed 32-bit values. Each argument becomes four
// bytes, lowest first: words(0, 2) gives 00 00 00 00 02 00 00 00.
template <typename... Words>
std::vector<uint8_t> words(Words... w) {
    std::vector<uint8_t> out;
    for (uint32_t v : {static_cast<uint32_t>(w)...})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

// Gives each test a running simulated storage with one default subsystem. A test that needs
// another model or a logger calls start() again, which replaces the first instance along with its
// command record.
class QueryCalls : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { storage.reset(); }

    void start(SimSubsystemModel model = {}, ErrorHandler* logger = nullptr) {
        // Destroys the old instance before the new one is built. Assignment alone would construct
        // the new one first, and two simulated storages would then exist at the same time.
        storage.reset();
        storage = std::make_unique<SimulatedStorage>(std::vector<SimSubsystemModel>{std::move(model)}, logger);
    }
    // The reference belongs to the current storage and dangles after start() or reset(), so call
    // this again instead of keeping the result. It still works after finalize(), which leaves the
    // storage object alive.
    SimulatedSubsystem& sim() { return storage->subsystem(); }
    static uint64_t dev() { return SimulatedStorage::device(); }

    std::unique_ptr<SimulatedStorage> storage;
};

// ---- One representative of every family and every special case ---------------

struct Field {
    size_t at;     // byte of the command block
    uint8_t value;
};

// One row of the table for EveryFamily: how to prepare the simulator, which call to make, and what
// the device must have recorded. The block lists only the bytes that matter to the case; others
// are not compared.
struct Case {
    const char* name;
    // Runs twice: first with a null subsystem, when changes to the model still count, then with
    // the running subsystem, when the model has already been copied. A function that uses the
    // pointer must therefore test it.
    std::function<void(SimSubsystemModel&, SimulatedSubsystem*)> arrange;  // model, then subsystem; may be null
    std::function<uint32_t(std::vector<uint8_t>& buffer)> call;
    uint32_t result;
    // Selects the recorded commands to inspect. If the firmware command table lacks this opcode,
    // the test expects an empty record and compares none of the columns after it.
    uint16_t opcode;
    std::vector<Field> block;  // bytes 2-15 that must hold these values
    uint32_t timeout;          // as the call hands it on
    uint32_t length;           // the transfer length (bytes 10-11)
    // What the caller's buffer holds afterwards (may be null).
    std::function<void(const std::vector<uint8_t>&)> reply;
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// At namespace scope, so the lambdas in the tables can use it without a capture.
const uint64_t D = SimulatedStorage::device();

// Replies start with a 64-byte header, hence the 64 in lengths and offsets. The length column is
// the room the call asks for, while the word at byte 36 of the reply tells how much record data
// came back, which can be far less.
const Case kCases[] = {
    {"ControllerInfoClampsCountToControllers", nullptr,
     [](auto& b) { auto r = query(0, 5, 0); return i2_getControllerInfo(D, 3, &r, b.data(), b.size()); }, 0, 0x0301,
     {{6, 0}, {7, 0}, {8, 0}, {14, 1}}, 10, 64 + 1048,
     [](auto& b) {
         // One record came back although five were requested: the count reached the device as 1 in
         // byte 14, and the transfer is 64 + 1048 = 1112 bytes.
         EXPECT_EQ(le(b, 36, 4), 1048u);
         EXPECT_EQ(le(b, 64 + 304, 2), 0x43D3u);
     }},
    {"ControllerSettingsVariantOneTakesTheAlternativeOpcode", nullptr,
     [](auto& b) { auto r = query(0, 1, 0, 1); return i2_getControllerSettings(D, 3, &r, b.data(), b.size()); },
     0, 0x0315, {{14, 1}}, 10, 64 + 384, [](auto& b) { EXPECT_EQ(le(b, 36, 4), 384u); }},
    {"SpareCountOf256TravelsAs255",
     [](SimSubsystemModel& m, SimulatedSubsystem*) {
         // Raises both limits so that 256 ids starting at 100, the last being 355, fit below 399.
         // A count of 256 does not fit in the single byte 14 and goes out as 255, yet the transfer
         // is still sized for 256 records: 64 + 256 * 208 = 53312 bytes.
         m.controllers[0].set("maxSpares", 300);
         m.controllers[0].set("lastSpareId", 399);
     },
     [](auto& b) { auto r = query(100, 256); return i2_getSpareInfo(D, 3, &r, b.data(), b.size()); }, 0, 0x0402,
     {{6, 0}, {7, 100}, {14, 255}}, 120, 64 + 256 * (192 + 16),
     [](auto& b) {
         // The data length follows what the model holds, not the 53248 bytes of record space that
         // were requested.
         EXPECT_EQ(le(b, 36, 4), 196u);  // one spare in the model
         EXPECT_EQ(le(b, 64 + 32, 2), 100u);
     }},
    {"AllSparesFromTheFirstSpareId", nullptr, [](auto& b) { return i2_getAllSpareInfo(D, 3, b.data(), b.size()); },
     0, 0x0402, {{6, 0}, {7, 100}, {14, 8}}, 120, 64 + 8 * (192 + 16),
     [](auto& b) { EXPECT_EQ(le(b, 64 + 40, 1), 3u); }},  // global spare
    {"PhysicalDrivesAllPagesFromAStartId", nullptr,
     [](auto& b) { auto r = query(1, 2, 0xFF); return i2_getPhyDrvInfo(D, 3, &r, b.data(), b.size()); }, 0, 0x0408,
     {{6, 0}, {7, 1}, {8, 0xFF}, {14, 2}}, 10, 64 + 2 * 392,
     [](auto& b) {
         // With page code 0xFF a drive's pages lie together, 392 bytes per drive, before the next
         // drive begins. Page 0 alone takes 264 of them, as the model file test shows.
         EXPECT_EQ(le(b, 36, 4), 2 * 392u);
         EXPECT_EQ(le(b, 64, 2), 0u);       // page 0 first
         EXPECT_EQ(le(b, 64 + 4, 2), 1u);   // drive 1
         EXPECT_EQ(le(b, 64 + 6, 2), 0u);   // in disk array 0
         EXPECT_EQ(text(b, 64 + 144, 24), "SIMPD1");
         EXPECT_EQ(le(b, 64 + 392 + 4, 2), 2u);  // then drive 2
     }},
    {"PhysicalDriveSettingsVariantOne", nullptr,
     [](auto& b) { auto r = query(0, 1, 1, 1); return i2_getPhyDrvSettings(D, 3, &r, b.data(), b.size()); }, 0,
     0x0418, {{8, 1}, {14, 1}}, 10, 64 + 40, nullptr},
    {"LogicalDrives", nullptr,
     [](auto& b) { auto r = query(0, 32); return i2_getLogDrvInfo(D, 3, &r, b.data(), b.size()); }, 0, 0x040B,
     {{14, 32}}, 10, 64 + 32 * 200,
     [](auto& b) {
         EXPECT_EQ(le(b, 36, 4), 200u);
         EXPECT_EQ(text(b, 64 + 32, 32), "SimLD0");
     }},
    {"DiskArrays", nullptr,
     [](auto& b) { auto r = query(0, 1); return i2_getDiskArrayInfo(D, 3, &r, b.data(), b.size()); }, 0, 0x0405,
     {{14, 1}}, 120, 64 + 184, [](auto& b) { EXPECT_EQ(le(b, 64 + 2, 2), 3u); }},  // three drives
    {"SubsystemInformationFixedLength", nullptr, [](auto& b) { return i2_getSubsystemInfo(D, 3, b.data()); }, 0,
     0x0304, {}, 10, 576, [](auto& b) { EXPECT_EQ(text(b, 64 + 24, 24), "Veltrix R8"); }},
    {"DateAndTimeAsksTheTimeSubOperation", nullptr, [](auto& b) { return i2_getDateAndTime(D, 3, b.data()); }, 0,
     0x0307, {{14, 1}}, 60, 80, [](auto& b) { EXPECT_EQ(le(b, 64, 8), 1767225600u); }},
    {"UniqueCommandIdReleaseInByte4", nullptr,
     [](auto&) { return i2_releaseUniqueCommandId(D, 3, 7); }, 0, 0x0106, {{4, 7}}, 60, 0, nullptr},
    {"LocateNamesItsObject", nullptr, [](auto&) { return i2_locateLogDrv(D, 3, 0x0102); }, 0, 0x0F0E,
     {{6, 1}, {7, 2}}, 60, 0, nullptr},
    {"EnclosureStatus", nullptr, [](auto& b) { return i2_getEnclosureStatus(D, 3, 0, b.data()); }, 0, 0x0F01,
     {{6, 0}, {7, 0}}, 60, 1024, [](auto& b) { EXPECT_EQ(le(b, 64, 1), 0u); }},  // fan 0 functional
    {"PhysicalDriveStatistics", nullptr,
     [](auto& b) {
         // Start id 0 and count 2, which land in bytes 7 and 14. The records begin at 72, eight
         // bytes behind the header, because the count comes first; the second one therefore starts
         // at 72 + 256.
         auto r = words(0, 2);
         return i2_getStatsPhyDrv(D, 3, r.data(), b.data(), b.size());
     },
     0, 0x1206, {{7, 0}, {14, 2}}, 60, 72 + 2 * 256,
     [](auto& b) {
         EXPECT_EQ(le(b, 64, 2), 2u);
         EXPECT_EQ(le(b, 72 + 256, 2), 1u);
     }},
    {"RebuildProgressNotRunningIsTheActivityCode", nullptr,
     [](auto& b) {
         // Array 0 goes to byte 7 and sequence 1 to byte 9. The command does reach the device, and
         // the activity code is derived from its answer, not from a check made beforehand.
         auto r = words(0, 1);
         return i2_getRebuildProgress(D, 3, r.data(), b.data(), b.size());
     },
     I2_RC_BACKGROUND_ACTIVITY_NOT_RUNNING, 0x0805, {{7, 0}, {9, 1}}, 60, 88, nullptr},
    {"RebuildProgressWhileRunning",
     [](SimSubsystemModel&, SimulatedSubsystem* s) {
         // An activity can be started only on a running subsystem, so the first pass, with a null
         // pointer, does nothing.
         if (s) {
             s->storage().startActivity(SimActivity::Rebuild, 0, s->deviceTime());
             s->storage().activity(SimActivity::Rebuild).setNumber("percent", 40);
         }
     },
     [](auto& b) {
         auto r = words(0, 1);
         return i2_getRebuildProgress(D, 3, r.data(), b.data(), b.size());
     },
     0, 0x0805, {{7, 0}, {9, 1}}, 60, 88,
     [](auto& b) {
         // The reply names sequence 1 at byte 66 and carries the 40 percent set above at byte 68.
         EXPECT_EQ(le(b, 64 + 2, 2), 1u);
         EXPECT_EQ(le(b, 64 + 4, 1), 40u);
     }},
    {"RebuildStartsOnTheArrayAndSequence", nullptr,
     [](auto&) {
         auto r = words(0, 1, 4);  // array 0, sequence 1, onto drive 4
         return i2_startRebuild(D, 3, r.data());
     },
     0, 0x0801, {{7, 0}, {9, 1}}, 60, 0, nullptr},
    {"MediaPatrolStopWhenNotRunning", nullptr, [](auto&) { return i2_stopMediaPatrol(D, 3); },
     I2_RC_BACKGROUND_ACTIVITY_NOT_RUNNING, 0x0502, {}, 60, 0, nullptr},
    {"RedundancyCheckOptionsInByte14", nullptr,
     [](auto&) {
         // Bytes 4 and 5 are two separate flags in the request. With both set they are merged into
         // the value 3 in byte 14.
         uint8_t r[8] = {0, 0, 0, 0, 1, 1};
         return i2_startRedundancyCheck(D, 3, r);
     },
     0, 0x0C01, {{7, 0}, {14, 3}}, 60, 0, nullptr},
    {"LogicalDriveInitWithoutPattern", nullptr,
     [](auto&) {
         // Byte 22 holds the pattern length. At zero the call sends opcode 0x0601 and transfers no
         // data, although the request itself is 534 bytes long.
         std::vector<uint8_t> r(534, 0);
         return i2_startLogDrvInit(D, 3, r.data(), r.size());
     },
     0, 0x0601, {{7, 0}, {8, 0}, {9, 0}}, 60, 0, nullptr},
    {"LogicalDriveInitWithPattern", nullptr,
     [](auto&) {
         // The pattern follows the 534 fixed bytes. A nonzero length switches the opcode to
         // 0x0606, puts the 4 in byte 9 and moves 64 + 4 = 68 bytes to the device.
         std::vector<uint8_t> r(534 + 4, 0);
         r[22] = 4;
         std::memcpy(&r[534], "ABCD", 4);
         return i2_startLogDrvInit(D, 3, r.data(), r.size());
     },
     0, 0x0606, {{7, 0}, {8, 0}, {9, 4}}, 60, 68, nullptr},
    {"SpareCheckOfAllSpares", nullptr, [](auto&) { return i2_startSpareCheck(D, 3, 0xFFFF); }, 0, 0x1301,
     {{6, 0xFF}, {7, 0xFF}}, 60, 0, nullptr},
    {"RemainingTimeIsNotInTheCommandTable", nullptr,
     [](auto& b) {
         // The call passes its own checks but the communication layer knows no such opcode. The
         // timeout and length in this row are therefore not compared.
         auto r = words(0, 0);
         return i2_getRebuildRemainingTime(D, 3, r.data(), b.data(), b.size());
     },
     I2_RC_FIRMWARE_COMMAND_NOT_SUPPORTED, 0x0808, {}, 300, 88, nullptr},
    {"PowerScheduleReadIsNotInTheCommandTable", nullptr,
     [](auto& b) { return i2_getPowerScheduleSetting(D, 3, b.data(), 256); }, I2_RC_FIRMWARE_COMMAND_NOT_SUPPORTED,
     0x0312, {}, 10, 256, nullptr},
    {"IscsiInfoRequestFields", nullptr,
     [](auto& b) {
         // Bytes 1, 2 and 4 of the request land in bytes 7, 8 and 14 of the block.
         uint8_t r[8] = {0, 2, 1, 0, 1};  // port 2, kind 1, count 1
         return i2_getiSCSIInfo(D, 3, r, b.data(), b.size());
     },
     0, 0x0E01, {{7, 2}, {8, 1}, {14, 1}}, 10, 412, nullptr},
    {"UncheckedCallerLengthIsCappedToTheBlockField", nullptr,
     [](auto&) {
         // Needs its own buffer, since the shared one has 60000 bytes. The length field has two
         // bytes and holds at most 65535; plain truncation of 70000 would have sent 4464 instead.
         std::vector<uint8_t> big(70000);
         return i2_getSystemLEDResponse(D, 3, big.data(), big.size());
     },
     0, 0x0F1E, {{10, 0xFF}, {11, 0xFF}}, 10, 65535, nullptr},
};

class EveryFamily : public QueryCalls, public ::testing::WithParamInterface<Case> {};

// Runs one row of kCases: arrange, call, then compare the single recorded command and the caller's
// buffer.
TEST_P(EveryFamily, SendsItsBlockAndFillsTheBuffer) {
    const Case& c = GetParam();
    SimSubsystemModel model;
    // The model must be changed before start() copies it. The second pass below reaches the
    // subsystem that start() has just created, replacing the default one from SetUp().
    if (c.arrange) c.arrange(model, nullptr);
    start(model);
    if (c.arrange) c.arrange(model, &sim());
    // Filled with 0xEE so that an expected zero can come only from the reply. The size covers the
    // largest reply in the table, 53312 bytes.
    std::vector<uint8_t> buffer(60000, 0xEE);
    EXPECT_EQ(c.call(buffer), c.result);

    const auto sent = sim().recorded(c.opcode);
    // Here the whole record must be empty, not just the entries for this opcode, so a substitute
    // command would fail the test too.
    if (!tidecore::findFirmwareCommand(c.opcode)) {
        EXPECT_TRUE(sim().recorded().empty());  // the communication layer refuses it
        return;
    }
    // ASSERT, because the next line reads the first element. Commands with other opcodes are
    // filtered out and do not disturb the count.
    ASSERT_EQ(sent.size(), 1u);
    const RecordedCommand& cmd = sent[0];
    ASSERT_EQ(cmd.cdb.size(), 16u);  // the device sees the first 16 bytes, signature stamped
    EXPECT_EQ(cmd.cdb[0], 0xD8);
    EXPECT_EQ(cmd.cdb[1], 0xBA);
    for (const Field& f : c.block) EXPECT_EQ(cmd.cdb[f.at], f.value) << "block byte " << f.at;
    // The transfer length is stored high byte first, unlike the reply fields: 1112 is 0x0458 and
    // appears as 04 in byte 10 and 58 in byte 11.
    EXPECT_EQ(cmd.cdb[10] << 8 | cmd.cdb[11], static_cast<int>(c.length));
    EXPECT_EQ(cmd.dataLength, c.length);
    EXPECT_EQ(cmd.timeoutSeconds, c.timeout);
    // The opcode of a case may stand in a row's alternative column, as 0x0315 may for the settings
    // variant. A new case needs a matching row, because the iterator is dereferenced at once.
    const auto& row = *std::find_if(tidecore::queryCommands().begin(), tidecore::queryCommands().end(),
                                    [&](const auto& r) { return r.opcode == c.opcode || r.alternative == c.opcode; });
    using platform::devices::DataDirection;
    // A zero length means no direction, whatever the row says; the row's own direction counts only
    // when data is moved.
    const DataDirection direction = !c.length                          ? DataDirection::None
                                    : row.data == tidecore::DataDir::In ? DataDirection::FromDevice
                                                                        : DataDirection::ToDevice;
    EXPECT_EQ(cmd.direction, direction);
    if (c.reply) c.reply(buffer);
}

INSTANTIATE_TEST_SUITE_P(QueryCalls, EveryFamily, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- Checks run first; nothing is sent when one fails ---------------------------

struct Refusal {
    const char* name;
    std::function<void(SimulatedStorage&)> arrange;
    std::function<uint32_t(std::vector<uint8_t>&)> call;
    uint32_t result;
};

std::ostream& operator<<(std::ostream& os, const Refusal& r) { return os << r.name; }

// Several rows sit exactly on a limit: start id 1 with a single controller, a count of zero, and
// 64 + 199 bytes where one logical drive record needs 64 + 200.
const Refusal kRefusals[] = {
    {"NoClient", [](auto& s) { s.finalize(); },
     [](auto& b) { auto q = query(0, 1); return i2_getControllerInfo(D, 1, &q, b.data(), b.size()); },
     I2_RC_NOT_INITIALIZED},
    {"NullRequest", nullptr, [](auto& b) { return i2_getControllerInfo(D, 1, nullptr, b.data(), b.size()); },
     I2_RC_INVALID_PARAMETER},
    {"NullBuffer", nullptr,
     [](auto& b) { auto q = query(0, 1); return i2_getControllerInfo(D, 1, &q, nullptr, b.size()); },
     I2_RC_INVALID_PARAMETER},
    {"UnknownSubsystemFromTheCaches", nullptr,
     [](auto& b) {
         // The default model has no device 9, so the lookup itself fails and no command goes out
         // to find the subsystem.
         auto q = query(0, 1);
         return i2_getControllerInfo(SimulatedStorage::device(9), 1, &q, b.data(), b.size());
     },
     I2_RC_SUBSYSTEM_NOT_FOUND},
    {"StartIdAtTheLimit", nullptr,
     [](auto& b) { auto q = query(1, 1); return i2_getControllerInfo(D, 1, &q, b.data(), b.size()); }, 0x4001},
    {"CountZero", nullptr,
     [](auto& b) { auto q = query(0, 0); return i2_getLogDrvInfo(D, 1, &q, b.data(), b.size()); }, 0x407},
    {"BufferOneByteShort", nullptr,
     [](auto& b) { auto q = query(0, 1); return i2_getLogDrvInfo(D, 1, &q, b.data(), 64 + 199); }, 0x107},
    {"RebuildArrayOutOfRange", nullptr,
     [](auto& b) {
         auto r = words(99, 0);
         return i2_getRebuildProgress(D, 1, r.data(), b.data(), b.size());
     },
     0x4041},
    {"InitialisationOfAnUnknownLogicalDrive", nullptr,
     [](auto&) {
         // Id 32 is the first one past the range 0 to 31, which the LogicalDrives row in kCases
         // reads successfully.
         auto r = words(32);
         return i2_stopLogDrvInit(D, 1, r.data());
     },
     0x4031},
    {"SpareCheckOutsideTheSpareIds", nullptr, [](auto&) { return i2_startSpareCheck(D, 1, 5); },
     I2_RC_INVALID_SPARE_ID},
    {"CliqueLengthBeforeTheClient", [](auto& s) { s.finalize(); },
     [](auto& b) { return i2_getCliqueInfo(D, 1, b.data(), 100); }, I2_RC_INVALID_SIZE},
    {"CliqueSettingsLength", nullptr, [](auto& b) { return i2_getCliqueSettings(D, 1, b.data(), 191); },
     I2_RC_INVALID_SIZE},
    {"EnclosureSettingsKind", nullptr,
     [](auto& b) {
         uint8_t r[4] = {0, 3};
         b[64] = 4;
         return i2_setEnclosureSettings(D, 1, r, b.data(), b.size());
     },
     I2_RC_NOT_SUPPORTED},
};

class ChecksFirst : public QueryCalls, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ChecksFirst, NothingIsSent) {
    const Refusal& r = GetParam();
    if (r.arrange) r.arrange(*storage);
    std::vector<uint8_t> buffer(4096, 0);
    EXPECT_EQ(r.call(buffer), r.result);
    // Looks at the whole record, so any command counts as a failure, including one sent only to
    // prepare the requested call.
    EXPECT_TRUE(sim().recorded().empty());
}

INSTANTIATE_TEST_SUITE_P(QueryCalls, ChecksFirst, ::testing::ValuesIn(kRefusals),
                         [](const auto& row) { return std::string(row.param.name); });

// Both conditions fail here, a closed client and an unknown subsystem, so the result code reveals
// which check runs first.
TEST_F(QueryCalls, ClientCheckComesBeforeTheCaches) {
    storage->finalize();
    std::vector<uint8_t> buffer(4096);
    auto q = query(0, 1);
    // An unknown subsystem would give 0x4008 from the caches.
    EXPECT_EQ(i2_getLogDrvInfo(SimulatedStorage::device(9), 1, &q, buffer.data(), buffer.size()),
              I2_RC_NOT_INITIALIZED);
}

// ---- The command table ------------------------------------------------------------

TEST(QueryCommandTable, EveryOpcodeIsAFirmwareCommandButTheSixRemainingTimeAndPowerScheduleReads) {
    // Compared as a whole set, so the test fails both when another opcode drops out of the
    // firmware table and when one of these six is added to it.
    const std::set<uint16_t> outside{0x0508, 0x0608, 0x0808, 0x0908, 0x0C08, 0x0312};
    std::set<uint16_t> missing;
    for (const auto& row : tidecore::queryCommands()) {
        if (!tidecore::findFirmwareCommand(row.opcode)) missing.insert(row.opcode);
        // Zero means that the row has no alternative. None of the alternatives may be missing from
        // the firmware table; the list above covers main opcodes only.
        if (row.alternative) { EXPECT_NE(tidecore::findFirmwareCommand(row.alternative), nullptr) << row.name; }
    }
    EXPECT_EQ(missing, outside);
}

TEST(QueryCommandTable, RowsAreWellFormed) {
    std::set<std::string> names;
    for (const auto& row : tidecore::queryCommands()) {
        // insert() reports false in second when the name is already in the set, which is how a
        // duplicate row shows up.
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
        EXPECT_GT(row.timeout, 0) << row.name;
        if (row.length == 0) { EXPECT_NE(row.form, tidecore::CallForm::BUFFER) << row.name; }
        if (row.form == tidecore::CallForm::QUERY) { EXPECT_NE(row.layout, tidecore::Layout::None) << row.name; }
        // A call without a buffer must not hand the communication layer a length to move.
        using enum tidecore::CallForm;
        if (row.form == CONTROL || row.form == ID_CONTROL || row.form == RECORD_CONTROL ||
            row.data == tidecore::DataDir::None) {
            EXPECT_EQ(row.length, 0u) << row.name;
        }
    }
}

// The second and third inputs each differ from the first in a single byte, so a conversion that
// looked at only the status or only the ASCQ would fail. Plain result codes and zero must pass
// through unchanged.
TEST(BgaErrorCode, OnlyANotRunningCompletionBecomesTheActivityCode) {
    const struct {
        uint32_t in, out;
    } cases[] = {
        {0x45005102u, I2_RC_BACKGROUND_ACTIVITY_NOT_RUNNING},  // status 2, ASCQ 0x51
        {0x45005202u, 0x45005202u},                            // another ASCQ
        {0x45005108u, 0x45005108u},                            // another status
        {0x107u, 0x107u},
        {0u, 0u},
    };
    for (const auto& c : cases) EXPECT_EQ(tidecore::formBGAErrorCode(c.in), c.out) << std::hex << c.in;
}

// ---- End to end: changes and the calls with steps of their own --------------------

TEST_F(QueryCalls, LogicalDriveSettingsWriteIsReadBack) {
    // The header is left at 0xEE on purpose: the zero and the 112 found in it later prove that the
    // call filled it in. Only the 112 bytes of settings are cleared.
    std::vector<uint8_t> data(64 + 112, 0xEE);
    std::memset(&data[64], 0, 112);
    std::memcpy(&data[64 + 8], "Renamed", 7);
    auto q = query(0, 1);
    ASSERT_EQ(i2_setLogDrvSettings(dev(), 1, &q, data.data(), data.size()), 0u);
    const auto sent = sim().recorded(0x040D);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(le(sent[0].dataOut, 36, 4), 112u);  // the check prepared the header
    EXPECT_EQ(le(sent[0].dataOut, 0, 4), 0u);

    std::vector<uint8_t> reply(4096);
    q = query(0, 1);
    ASSERT_EQ(i2_getLogDrvInfo(dev(), 1, &q, reply.data(), reply.size()), 0u);
    // The name was written at offset 8 of the settings record but is read at offset 32 of the
    // information record, so the change went through the simulator's state and was not just
    // echoed.
    EXPECT_EQ(text(reply, 64 + 32, 32), "Renamed");
}

TEST_F(QueryCalls, InitialisationPatternTravelsBehindAHeader) {
    std::vector<uint8_t> r(534 + 3, 0);
    // A length other than the 4 used in kCases shows that the size is taken from the request: 64 +
    // 3 = 67 bytes are sent, and both length words in the header hold 3.
    r[22] = 3;
    std::memcpy(&r[534], "xyz", 3);
    ASSERT_EQ(i2_startLogDrvInit(dev(), 1, r.data(), r.size()), 0u);
    const auto sent = sim().recorded(0x0606);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].dataOut.size(), 67u);
    EXPECT_EQ(le(sent[0].dataOut, 32, 4), 3u);
    EXPECT_EQ(le(sent[0].dataOut, 36, 4), 3u);
    EXPECT_EQ(text(sent[0].dataOut, 64, 3), "xyz");
    // Confirms that the command had an effect in the simulator, beyond having the right bytes.
    EXPECT_EQ(sim().storage().activity(SimActivity::Initialization).number("state"), kSimActivityRunning);
}

TEST_F(QueryCalls, BackgroundActivityStartStopPauseResume) {
    const auto ld = words(0);
    // The order of these calls matters. Pausing before the start and stopping a second time both
    // meet an activity that is not running, while every step between them finds one.
    EXPECT_EQ(i2_pauseLogDrvSynch(dev(), 1, ld.data()), I2_RC_BACKGROUND_ACTIVITY_NOT_RUNNING);
    EXPECT_EQ(i2_startLogDrvSynch(dev(), 1, ld.data()), 0u);
    EXPECT_EQ(i2_pauseLogDrvSynch(dev(), 1, ld.data()), 0u);
    std::vector<uint8_t> progress(4096);
    // The progress call takes a non-const request pointer, hence the cast. A paused activity still
    // counts as present, so this returns zero and reports the state in byte 67.
    ASSERT_EQ(i2_getLogDrvSynchProgress(dev(), 1, const_cast<uint8_t*>(ld.data()), progress.data(), progress.size()),
              0u);
    EXPECT_EQ(le(progress, 64 + 3, 1), kSimActivityPaused);
    EXPECT_EQ(i2_resumeLogDrvSynch(dev(), 1, ld.data()), 0u);
    EXPECT_EQ(i2_stopLogDrvSynch(dev(), 1, ld.data()), 0u);
    EXPECT_EQ(i2_stopLogDrvSynch(dev(), 1, ld.data()), I2_RC_BACKGROUND_ACTIVITY_NOT_RUNNING);
}

TEST_F(QueryCalls, IscsiSessionDeleteReadsTheListFirst) {
    uint8_t request[8] = {0, 1};  // port 1
    // No session is listed on port 1 yet, so the call ends after reading the list; the single
    // recorded command shows that no delete was sent.
    EXPECT_EQ(i2_iscsiDelSession(dev(), 1, request), I2_RC_INVALID_ISCSI_SESSION);
    ASSERT_EQ(sim().recorded().size(), 1u);
    EXPECT_EQ(sim().recorded()[0].opcode(), 0x0E01);

    // Two sessions, so that the final check can tell deleting one from clearing the port.
    sim().storage().iscsiSessions[1] = 2;
    // Drops the list read of the first attempt; otherwise the count below would be two.
    sim().clearRecord();
    ASSERT_EQ(i2_iscsiDelSession(dev(), 1, request), 0u);
    const auto list = sim().recorded(0x0E01);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].cdb[7], 1);   // port
    EXPECT_EQ(list[0].cdb[8], 11);  // the session list
    EXPECT_EQ(list[0].cdb[14], 1);
    EXPECT_EQ(list[0].dataLength, 520u);
    // Filtering by opcode keeps the commands of the lock out of the count.
    const auto del = sim().recorded(0x0E0C);  // under the automatic lock
    ASSERT_EQ(del.size(), 1u);
    // 456 is the 520-byte list reply less its 64-byte header: the call sends the count and the
    // record back in the layout in which it read them.
    EXPECT_EQ(del[0].dataOut.size(), 456u);
    EXPECT_EQ(le(del[0].dataOut, 6, 2), 1u);      // the list's count
    EXPECT_EQ(le(del[0].dataOut, 8 + 2, 2), 1u);  // its record: the listed session
    EXPECT_EQ(sim().storage().iscsiSessions[1], 1u);
}

// The first and last rows share a product id but differ in transport, so USB must win over the id.
// It also needs no command, while the other rows ask the subsystem once.
TEST(DeviceInterface, TextByTransportAndProductId) {
    const struct {
        uint16_t productId;
        bool usb;
        const char* text;
        size_t commands;
    } cases[] = {
        {0x43D3, false, "Thunderbolt 3", 1}, {0x4501, false, "Thunderbolt 3", 1}, {0x45DB, false, "Thunderbolt 5", 1},
        {0x4702, false, "PCIe", 1},          {0x4401, false, "Thunderbolt", 1},   {0x43D3, true, "USB", 0},
    };
    for (const auto& c : cases) {
        SimSubsystemModel m;
        m.controllers[0].set("productId", c.productId);
        m.usbBridge = c.usb;
        SimulatedStorage storage({m});
        DeviceInterfaceRecord record;
        // A recognisable fill, so that the reserved byte checked below shows whether the call
        // cleared or overwrote more than the text.
        std::memset(&record, 0x5A, sizeof record);
        ASSERT_EQ(i2_getCurrentDeviceInterface(SimulatedStorage::device(), 1, &record), 0u) << c.text;
        EXPECT_STREQ(record.u8DeviceInterfaceString, c.text);
        EXPECT_EQ(record.di_au8Reserved0[0], 0x5A);  // only the text is written
        EXPECT_EQ(storage.subsystem().recorded().size(), c.commands) << c.text;
    }
}

}  // namespace

namespace {

using testing_support::TempDir;

// A file that cannot be opened gives an empty list, and the caller then reports each expected line
// as not found.
std::vector<std::string> lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Matches part of a line, so anything the handler writes around the message does not affect the
// test.
bool hasLine(const std::vector<std::string>& all, const std::string& part) {
    return std::any_of(all.begin(), all.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST_F(QueryCalls, LogLinesThroughTheClientsErrorHandler) {
    TempDir dir;
    const std::string path = dir.file("i2.log");
    ErrorHandlerConfig config{};
    config.fileFlag = 1;
    config.level = ERROR_HANDLER_LEVEL_INFO;
    config.filePath = path.c_str();
    ErrorHandler* handler = nullptr;
    ASSERT_EQ(createErrorHandler(&handler, &config), 0u);
    // Replaces the storage from SetUp(), which had no logger, with one that uses this handler.
    start({}, handler);

    std::vector<uint8_t> buffer(8192);
    auto q = query(0, 1);
    ASSERT_EQ(i2_getControllerInfo(dev(), 1, &q, buffer.data(), buffer.size()), 0u);
    ASSERT_EQ(i2_getAllSpareInfo(dev(), 1, buffer.data(), buffer.size()), 0u);
    ASSERT_EQ(i2_stopMediaPatrol(dev(), 1), I2_RC_BACKGROUND_ACTIVITY_NOT_RUNNING);
    DeviceInterfaceRecord record{};
    ASSERT_EQ(i2_getCurrentDeviceInterface(dev(), 1, &record), 0u);
    // The storage holds the handler's pointer and so goes first, then the handler, and only then
    // is the file read. TearDown() resets the storage again, which does nothing on an empty
    // pointer.
    storage.reset();
    destroyErrorHandler(&handler);

    const auto all = lines(path);
    // The numbers follow from the calls above: 1112 is 64 + 1048 for one controller, and 100 and 8
    // are the first spare id and the count seen in kCases.
    for (const char* expected : {"i2_getControllerInfo size 1112", "i2_getAllSpareInfo(), array id 100, pool count 8",
                                 "ERR i2_stopMediaPatrol(), icc_sendFwIoctlRequest() failed",
                                 "i2_getCurrentDeviceInterface start", "pPage0->ci_ProductID = 43d3",
                                 "pdeviceInterface->u8DeviceInterfaceString = Thunderbolt 3",
                                 "i2_getCurrentDeviceInterface end, u32Ret = 0"})
        EXPECT_TRUE(hasLine(all, expected)) << expected;
}

}  // namespace

namespace {

// Uses ids that differ from the defaults and are not consecutive, so the values read back can come
// only from the parsed text.
TEST(StorageModel, AModelFilesStorageIsWhatTheCallsRead) {
    auto model = parseSubsystemModel(nlohmann::json::parse(R"({
        "controllers": [{"id": 0}],
        "storage": {
            "physicalDrives": [{"id": 7, "array": 2, "sequence": 1, "serial": "DRIVE-7"}],
            "diskArrays": [{"id": 2, "name": "Archive"}],
            "logicalDrives": [{"id": 4, "array": 2, "raidLevel": 1, "name": "Mirror"}],
            "iscsiSessions": {"3": 1}
        }
    })"));
    SimulatedStorage storage({model});
    std::vector<uint8_t> buffer(8192);
    // Eight ids from zero end at 7, just reaching the drive in the model. Its record still comes
    // first, at byte 64, because replies are packed and not indexed by id.
    auto q = query(0, 8);
    ASSERT_EQ(i2_getPhyDrvInfo(SimulatedStorage::device(), 1, &q, buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(le(buffer, 36, 4), 264u);  // one drive, page 0
    EXPECT_EQ(le(buffer, 64 + 4, 2), 7u);
    EXPECT_EQ(le(buffer, 64 + 6, 2), 2u);
    EXPECT_EQ(text(buffer, 64 + 144, 24), "DRIVE-7");
    q = query(0, 8);
    ASSERT_EQ(i2_getLogDrvInfo(SimulatedStorage::device(), 1, &q, buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(le(buffer, 64, 2), 4u);
    EXPECT_EQ(text(buffer, 64 + 32, 32), "Mirror");
    // JSON object keys are strings; the parser has to turn "3" into the numeric port 3.
    EXPECT_EQ(storage.subsystem().storage().iscsiSessions.at(3), 1u);

    EXPECT_THROW(parseSubsystemModel(nlohmann::json::parse(R"({"storage": {"spares": [{"id": 100}]}})")),
                 std::invalid_argument);  // a spare names its drive
    EXPECT_THROW(parseSubsystemModel(nlohmann::json::parse(R"({"storage": {"iscsiSessions": {"256": 1}}})")),
                 std::invalid_argument);  // a port number beyond a byte names no port
}

}  // namespace

namespace {

using namespace tidecore::decode;

// What a caller reads, with the decoders' walk over the replies.
TEST_F(QueryCalls, RepliesCountAndLocateWithTheDecodersWalk) {
    std::vector<uint8_t> b(16384);
    const auto size = static_cast<uint32_t>(b.size());
    const RecordSearch any{0x100, false};
    const uint8_t* record = nullptr;
    uint32_t count = 0;

    auto q = query(0, 8, 0xFF);  // every page of every drive
    ASSERT_EQ(i2_getPhyDrvInfo(dev(), 1, &q, b.data(), size), 0u);
    ASSERT_EQ(countTaggedObjects(b.data(), size, &count), 0u);
    // Counts drives, not pages: each of the five contributes several pages to this reply but is
    // counted once.
    EXPECT_EQ(count, 5u);
    // Looks up page 0 of drive 3. The record is read before the next call refills the buffer.
    ASSERT_EQ(locateTaggedRecord(b.data(), size, 0, 3, {0x4020, true}, &record), 0u);
    EXPECT_EQ(record[84] & 0xFF, 2);  // drive 3: the global spare

    q = query(0, 1, 0);
    ASSERT_EQ(i2_getControllerInfo(dev(), 1, &q, b.data(), size), 0u);
    ASSERT_EQ(countTaggedObjects(b.data(), size, &count), 0u);
    EXPECT_EQ(count, 1u);

    q = query(0, 8);
    ASSERT_EQ(i2_getLogDrvInfo(dev(), 1, &q, b.data(), size), 0u);
    // 200 is the size of a logical drive record, the same as in the LogicalDrives row; these
    // records are walked by fixed size instead of by tag.
    ASSERT_EQ(countFixedRecords(b.data(), size, 200, true, &count), 0u);
    EXPECT_EQ(count, 1u);
    q = query(0, 8);
    ASSERT_EQ(i2_getDiskArrayInfo(dev(), 1, &q, b.data(), size), 0u);
    ASSERT_EQ(locateFixedRecord(b.data(), size, 184, 0, 0, {0x4040, true}, &record), 0u);
    EXPECT_EQ(record[4], 1);  // one logical drive on disk array 0

    q = query(0, 8);
    ASSERT_EQ(i2_getLogDrvSettings(dev(), 1, &q, b.data(), size), 0u);
    // Eight drives were requested but the model has one, so looking for id 1 must end in not found
    // instead of matching unused buffer space.
    EXPECT_EQ(locateFixedRecord(b.data(), size, 112, 0, 1, any, &record), I2_RC_NOT_FOUND);  // only drive 0
}

}  // namespace
