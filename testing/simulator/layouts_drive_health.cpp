// What a drive knows of its own health, as SMART commands and log pages
// report it (the drive's state, never sent as it stands): the SATA
// attributes, the SAS log pages, the self-test and error logs are all worked
// out from these fields.
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

using E = SimEncoding;

constexpr SimField kDriveHealth[] = {
    {"id", 0, 2},
    {"silent", 2, 1},          // 1: the drive answers no command (the controller's command times out)
    {"smartEnabled", 3, 1},    // SATA: SMART operations on; SAS: exceptions reported (DEXCPT clear)
    {"healthFailing", 4, 1},   // 1: the drive predicts its own failure
    {"failureAscq", 5, 1},     // of that prediction, under ASC 0x5D
    {"temperature", 6, 1},     // Celsius
    {"tripTemperature", 7, 1},
    {"lowestTemperature", 8, 1},
    {"highestTemperature", 9, 1},
    {"selfTestRunning", 10, 1},    // 0 none, 1 short, 2 extended
    {"selfTestRemaining", 11, 1},  // tenths of the running test left
    {"powerOnHours", 12, 4},
    {"powerCycles", 16, 4},
    {"reallocatedSectors", 20, 4},
    {"pendingSectors", 24, 4},
    {"uncorrectableSectors", 28, 4},
    {"crcErrors", 32, 4},
    {"startStopCycles", 36, 4},
    {"startStopLimit", 40, 4},
    {"manufactureYear", 44, 4, E::Text},
    {"manufactureWeek", 48, 2, E::Text},
    {"correctedReads", 52, 4},
    {"uncorrectedReads", 56, 4},
    {"correctedWrites", 60, 4},
    {"uncorrectedWrites", 64, 4},
    {"correctedVerifies", 68, 4},
    {"uncorrectedVerifies", 72, 4},
    {"gigabytesRead", 76, 4},
    {"gigabytesWritten", 80, 4},
    {"nonMediumErrors", 84, 4},
    {"ataErrors", 88, 2},          // SATA: errors the drive has logged
    {"failedLba", 92, 4},          // where a failing drive's reads and self-tests fail
    {"exceptionMode", 96, 1},      // SAS mode page 0x1C: MRIE
    {"exceptionInterval", 100, 4},
    {"exceptionCount", 104, 4},
    // The self-test log, newest first: SELFTESTCOUNT entries of 8 bytes
    // (kind 1 short or 2 extended, ATA status nibble 0-15, u16 hours, u32
    // LBA of the first failure). A drive whose count was not given starts
    // with a short history of its own.
    {"selfTestCount", 108, 1},
    {"selfTestLogReady", 109, 1},
    {"selfTests", 112, 21 * 8, E::Bytes},
};

}  // namespace

const SimLayout kSimDriveHealth{"driveHealth", 280, kDriveHealth};

}  // namespace testing_support
