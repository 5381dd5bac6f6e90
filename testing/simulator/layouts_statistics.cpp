// Statistics records, and the list of every layout.
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

// The id takes one byte here and the counters start at 8, on an eight-byte boundary. The fields
// end at byte 24, well short of the 104-byte record.
constexpr SimField kControllerStats[] = {{"id", 0, 1}, {"reads", 8, 8}, {"writes", 16, 8}};
constexpr SimField kLogicalDriveStats[] = {{"id", 0, 1}, {"reads", 8, 8}, {"writes", 16, 8}};
// Unlike the two records above, the id is two bytes wide, so drive ids over 255 fit. The error
// counter is four bytes, half the width of the read and write counters.
constexpr SimField kDriveStats[] = {{"id", 0, 2}, {"reads", 8, 8}, {"writes", 16, 8}, {"errors", 24, 4}};

}  // namespace

// Statistics replies: u16 count at 64, u16 record size marker at 66, records from 72.
const SimLayout kSimControllerStats{"controllerStats", 104, kControllerStats};
const SimLayout kSimLogicalDriveStats{"logicalDriveStats", 96, kLogicalDriveStats};
const SimLayout kSimDriveStats{"physicalDriveStats", 256, kDriveStats};

// The span points into a function-local static array, so it stays valid after the return. A layout
// is reachable through this list only if its address is entered here.
std::span<const SimLayout* const> simLayouts() {
    // Only addresses are stored, so the list does not depend on the order in which the other
    // source files initialise their layouts.
    static const SimLayout* const all[] = {
        &kSimControllerPage0, &kSimControllerPage1, &kSimControllerPage2, &kSimControllerSettings,
        &kSimSubsystemInfo, &kSimDrivePage0, &kSimDrivePage1, &kSimDrivePage3, &kSimDriveSettings,
        &kSimDriveSmart, &kSimDriveFirmware, &kSimDiskArray, &kSimDiskArraySettings, &kSimLogicalDrive, &kSimLogicalDriveSettings,
        &kSimSpare, &kSimConfigArray, &kSimConfigDrive, &kSimConfigLogicalDrive, &kSimConfigAxle,
        &kSimConfigMember, &kSimEvent, &kSimEventLocation, &kSimRebuildProgress, &kSimProgress,
        &kSimMediaPatrolProgress, &kSimActivity, &kSimEnclosure, &kSimEnclosureStatus, &kSimFan,
        &kSimPowerSupply, &kSimSlot, &kSimTemperatureSensor, &kSimVoltageSensor, &kSimBattery, &kSimFcPort,
        &kSimSasPort, &kSimIscsiPort, &kSimIscsiSession, &kSimControllerStats, &kSimLogicalDriveStats, &kSimDriveStats,
        &kSimGvImageHeader, &kSimCvxfImageHeader, &kSimFlashVersion, &kSimFlashProgress,
        &kSimDriveHealth,
    };
    return all;
}

}  // namespace testing_support
