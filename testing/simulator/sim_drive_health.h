// How a simulated drive answers drive-health commands that reach it through
// the drive pass-through: ATA SMART (values, thresholds, self-test log,
// summary error log, SCT status, RETURN STATUS, enable and disable,
// self-tests) and IDENTIFY's SMART words, and SCSI LOG SENSE (supported
// pages, error counters, non-medium errors, temperature, start-stop cycles,
// self-test results, informational exceptions), MODE SENSE and MODE SELECT
// of the informational exceptions page, SEND DIAGNOSTIC self-tests and
// REQUEST SENSE. Every answer is worked out from the drive's health fields
// (layouts_drive_health.cpp), so a model file makes a drive healthy,
// failing, SMART-less or silent by naming a few of them. The controller
// carries both command sets to any drive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "testing/simulator/sim_object.h"
#include "testing/simulator/simulated_subsystem.h"

namespace testing_support {

// The drive's own defaults (a healthy drive with SMART on).
void deriveDriveHealth(SimObject& drive);

// What a silent drive's commands end with: aborted, logical unit
// communication time-out.
inline constexpr SimSense kSimDriveNoAnswer{0x02, 0x0B, 0x08, 0x01};
bool simDriveSilent(const SimObject& drive);

// DRIVE's answer to the command CDB (ATA register block when ATA) that came
// with OPCODE and, for commands to the drive, PARAMETERS; nullopt for a
// command that is not a health command.
std::optional<SimReply> simDriveHealthAnswer(SimObject& drive, bool ata, uint16_t opcode, std::span<const uint8_t> cdb,
                                             std::span<const uint8_t> parameters);

// The SMART and SCT words of IDENTIFY DEVICE data (80-87, 206).
void simHealthIdentifyWords(const SimObject& drive, std::vector<uint8_t>& identify);

// For the two command sets' halves (sim_drive_health_ata.cpp,
// sim_drive_health_scsi.cpp).
namespace drive_health {

// One logged self-test: kind 1 short or 2 extended, the ATA status nibble
// (0 completed, 1 aborted by the host, 7 read failure, ...), power-on hours
// and the LBA of the first failure.
struct SelfTest {
    uint8_t kind = 1;
    uint8_t status = 0;
    uint16_t hours = 0;
    uint32_t lba = 0;
};
inline constexpr size_t kMaxSelfTests = 21;

SimRecord& health(SimObject& drive);
uint64_t field(const SimObject& drive, const char* name);
void setField(SimObject& drive, const char* name, uint64_t value);
bool isSas(const SimObject& drive);

// The log, newest first (a drive whose log was not given starts with a
// history of its own).
std::vector<SelfTest> selfTests(SimObject& drive);
void logSelfTest(SimObject& drive, SelfTest test);
// Self-tests: KIND 1 or 2 starts one (a running one is replaced), 0 aborts
// the running one into the log.
void startSelfTest(SimObject& drive, uint8_t kind);
void abortSelfTest(SimObject& drive);

// The failure a failing drive predicts (recovered error, ASC 0x5D).
SimSense failurePrediction(const SimObject& drive);
inline constexpr SimSense kAborted{0x02, 0x0B, 0x00, 0x00};       // ATA ABRT
inline constexpr SimSense kInvalidField{0x02, 0x05, 0x24, 0x00};  // invalid field in CDB

std::optional<SimReply> ataAnswer(SimObject& drive, uint16_t opcode, std::span<const uint8_t> block);
std::optional<SimReply> scsiAnswer(SimObject& drive, uint16_t opcode, std::span<const uint8_t> cdb,
                                   std::span<const uint8_t> parameters);

SimReply data(std::vector<uint8_t> bytes);
SimReply fail(SimSense sense);

}  // namespace drive_health

}  // namespace testing_support
