// A drive's health state: its defaults, its self-test log and running test,
// and the dispatch of a health command to the ATA or SCSI half.
#include "testing/simulator/sim_drive_health.h"

#include <algorithm>

#include "testing/simulator/sim_layouts.h"

namespace testing_support {

namespace drive_health {

// One log entry: kind, status, two bytes of hours and four of LBA.
constexpr size_t kEntrySize = 8;

SimRecord& health(SimObject& drive) { return drive.record(kSimDriveHealth); }
uint64_t field(const SimObject& drive, const char* name) { return drive.record(kSimDriveHealth).number(name); }
void setField(SimObject& drive, const char* name, uint64_t value) {
    health(drive).set(name, nlohmann::json(value));
}
bool isSas(const SimObject& drive) { return drive.number("type") == 4; }

namespace {

// Rewrites the whole log area from a zeroed buffer, so entries beyond the new count do not linger.
// Tests must come newest first; those past kMaxSelfTests are dropped.
void writeLog(SimObject& drive, const std::vector<SelfTest>& tests) {
    std::vector<uint8_t> bytes(kMaxSelfTests * kEntrySize, 0);
    const size_t n = std::min(tests.size(), kMaxSelfTests);
    for (size_t i = 0; i < n; ++i) {
        const SelfTest& t = tests[i];
        bytes[i * kEntrySize] = t.kind;
        bytes[i * kEntrySize + 1] = t.status;
        putLe(bytes, i * kEntrySize + 2, t.hours, 2);
        putLe(bytes, i * kEntrySize + 4, t.lba, 4);
    }
    health(drive).patch(112, bytes);
    health(drive).derive("selfTestCount", static_cast<int64_t>(n));
    health(drive).derive("selfTestLogReady", 1);
}

// A history of two tests: a healthy drive passed both, a failing one failed
// its last extended test at its failing LBA.
std::vector<SelfTest> history(const SimObject& drive) {
    // Log entries hold 16-bit hours, so a larger count wraps: 70000 becomes 4464.
    const auto hours = static_cast<uint16_t>(field(drive, "powerOnHours"));
    // Stops at 0 for a drive younger than the history it is given.
    const auto back = [&](uint16_t h) { return static_cast<uint16_t>(hours > h ? hours - h : 0); };
    // With 13462 power-on hours, a failing drive gets an extended test at 13452 that ended with
    // status 7, a read failure, and a passed short test at 13162.
    if (field(drive, "healthFailing"))
        return {{2, 7, back(10), static_cast<uint32_t>(field(drive, "failedLba"))}, {1, 0, back(300), 0}};
    return {{1, 0, back(24), 0}, {2, 0, back(200), 0}};
}

}  // namespace

std::vector<SelfTest> selfTests(SimObject& drive) {
    SimRecord& h = health(drive);
    // The default history is written on first use, and only if the model gave neither a count nor
    // entries. This is why a read needs a mutable drive.
    if (!h.number("selfTestLogReady") && !h.given("selfTestCount") && !h.given("selfTests")) writeLog(drive, history(drive));
    std::vector<SelfTest> out;
    const auto& bytes = h.bytes();
    // The count is a byte of its own and may exceed the entries there is room for; the cap keeps
    // the loop inside the log area.
    const size_t n = std::min<size_t>(h.number("selfTestCount"), kMaxSelfTests);
    for (size_t i = 0; i < n; ++i) {
        const size_t at = 112 + i * kEntrySize;
        out.push_back({bytes[at], bytes[at + 1], static_cast<uint16_t>(getLe(bytes, at + 2, 2)),
                       static_cast<uint32_t>(getLe(bytes, at + 4, 4))});
    }
    return out;
}

void logSelfTest(SimObject& drive, SelfTest test) {
    // Reading first lets a default history be written before the new test goes in front of it.
    // Once the ready flag is set below, that history would no longer be added.
    auto tests = selfTests(drive);
    tests.insert(tests.begin(), test);
    if (tests.size() > kMaxSelfTests) tests.resize(kMaxSelfTests);
    SimRecord& h = health(drive);
    h.setNumber("selfTestLogReady", 1);
    writeLog(drive, tests);
    h.setNumber("selfTestCount", static_cast<int64_t>(tests.size()));
}

// Sets the test to 90 percent remaining and leaves the log alone. It replaces a running test
// without logging it, so call abortSelfTest first if that test should appear in the log.
void startSelfTest(SimObject& drive, uint8_t kind) {
    setField(drive, "selfTestRunning", kind);
    setField(drive, "selfTestRemaining", 9);
}

void abortSelfTest(SimObject& drive) {
    const auto kind = static_cast<uint8_t>(field(drive, "selfTestRunning"));
    // With no test running there is nothing to log, so repeated aborts add no entries.
    if (kind == 0) return;
    // Status 1 is the ATA code for a test aborted by the host; no LBA failed, hence 0.
    logSelfTest(drive, {kind, 1, static_cast<uint16_t>(field(drive, "powerOnHours")), 0});
    setField(drive, "selfTestRunning", 0);
    setField(drive, "selfTestRemaining", 0);
}

// CHECK CONDITION with sense key RECOVERED ERROR and ASC 0x5D, the SCSI form of a predicted
// failure.
SimSense failurePrediction(const SimObject& drive) {
    return {0x02, 0x01, 0x5D, static_cast<uint8_t>(field(drive, "failureAscq"))};
}

SimReply data(std::vector<uint8_t> bytes) { return {std::move(bytes), std::nullopt}; }
SimReply fail(SimSense sense) { return {{}, sense}; }

}  // namespace drive_health

using namespace drive_health;

// Values depend only on the drive id, so drives differ but each run gives the same ones. Drive 7
// gets 31 degrees and 17117 power-on hours. Temperatures peak at 49, below the trip point of 65.
void deriveDriveHealth(SimObject& drive) {
    const uint16_t id = drive.id();
    SimRecord& h = health(drive);
    h.derive("smartEnabled", 1);
    h.derive("temperature", 30 + id % 6);
    h.derive("tripTemperature", 65);
    h.derive("lowestTemperature", 18);
    h.derive("highestTemperature", 44 + id % 6);
    h.derive("powerOnHours", 12000 + 731 * id);
    h.derive("powerCycles", 40 + id);
    h.derive("startStopCycles", 40 + id);
    h.derive("startStopLimit", 50000);
    h.derive("correctedReads", 12 + id);
    h.derive("correctedWrites", 3 + id);
    h.derive("correctedVerifies", 1);
    h.derive("gigabytesRead", 24000 + 100 * id);
    h.derive("gigabytesWritten", 12000 + 50 * id);
    h.derive("failedLba", 0x00ABCDEF);
    h.derive("exceptionMode", 6);
    h.derive("exceptionCount", 1);
    // Text fields are patched in as raw characters without a terminator, filling the field
    // exactly. The check keeps a year set by the model.
    if (!h.given("manufactureYear")) h.patch(44, std::span(reinterpret_cast<const uint8_t*>("2024"), 4));
    if (!h.given("manufactureWeek")) h.patch(48, std::span(reinterpret_cast<const uint8_t*>("17"), 2));
}

bool simDriveSilent(const SimObject& drive) { return field(drive, "silent") != 0; }

std::optional<SimReply> simDriveHealthAnswer(SimObject& drive, bool ata, uint16_t opcode, std::span<const uint8_t> cdb,
                                             std::span<const uint8_t> parameters) {
    // Silence is tested before either protocol half runs, so a silent drive's state is not changed
    // by the command.
    if (simDriveSilent(drive)) return fail(kSimDriveNoAnswer);
    return ata ? ataAnswer(drive, opcode, cdb) : scsiAnswer(drive, opcode, cdb, parameters);
}

void simHealthIdentifyWords(const SimObject& drive, std::vector<uint8_t>& identify) {
    // A short buffer is padded to a full 512-byte sector; words not set below keep what the caller
    // put there.
    if (identify.size() < 512) identify.resize(512, 0);
    // Identify words are 16-bit little-endian, so word n starts at byte 2n: word 206 is at byte
    // 412.
    const auto word = [&](size_t n, uint64_t value) { putLe(identify, n * 2, value, 2); };
    word(80, 0x01F0);                       // ATA-4 to ATA8-ACS
    word(82, 0x0001);                       // SMART feature set
    // In this word and the next, bit 14 set with bit 15 clear marks the contents as valid.
    word(83, 0x4000);
    word(84, 0x4000 | 0x0020 | 0x0003);     // logging, self-test, error logging
    // Word 82 says SMART is supported, this one whether it is switched on, so it follows the
    // drive's current state.
    word(85, field(drive, "smartEnabled") ? 0x0001 : 0);
    word(87, 0x4000 | 0x0020 | 0x0003);
    word(206, isSas(drive) ? 0 : 0x0031);   // SCT status, feature control, data tables
}

}  // namespace testing_support
