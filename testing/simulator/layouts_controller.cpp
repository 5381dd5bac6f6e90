// Controller, subsystem and controller settings records.
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

using E = SimEncoding;

#define SIM_TAG {"page", 0, 2}, {"length", 2, 2}, {"id", 4, 2}

constexpr SimField kPage0[] = {
    SIM_TAG,
    {"productId", 304, 2},
    {"type", 306, 1},         // controller type 1 to 5
    {"mode", 307, 1},         // 0 single, 1 active-active, 2 active-standby
    {"controllers", 308, 1},  // controllers of the subsystem
    {"hostPorts", 309, 1},
    {"pageItems", 310, 1},    // items of controller pages 5 and 7
    {"logicalDrives", 312, 2},  // logical drives configured
    {"raidStatus", 325, 1},   // 0 unknown, 1 OK, 2 critical, 3 offline, 4 degraded
    // Running background activities, nine counters.
    {"activityCount0", 624, 2}, {"activityCount1", 626, 2}, {"activityCount2", 628, 2},
    {"activityCount3", 630, 2}, {"activityCount4", 632, 2}, {"activityCount5", 634, 2},
    {"activityCount6", 636, 2}, {"activityCount7", 638, 2}, {"activityCount8", 640, 2},
    {"orphanWatermark", 777, 1},
    {"state", 903, 1, E::Signed},  // -4 not present ... 0 and 1 OK, 2 maintenance
};

constexpr SimField kPage1[] = {
    SIM_TAG,
    {"hostInterface", 8, 4},
    {"variantCode", 68, 4},
    {"cpldChipType", 82, 1},
};

constexpr SimField kPage2[] = {
    SIM_TAG,
    {"maxLogicalDrives", 8, 2},
    {"maxDiskArrays", 10, 2},
    {"maxSpares", 12, 2},
    {"firstSpareId", 14, 2},
    {"lastSpareId", 16, 2},
    {"maxDrivesPerArray", 18, 2},
    {"maxLogicalDrivesPerArray", 20, 2},
    {"maxAxles", 22, 2},
    {"maxRaid5AxleDrives", 24, 2},
    {"maxRaid6AxleDrives", 26, 2},
    {"maxArrayListWords", 28, 2},
    {"maxArraysPerSpare", 30, 2},
    {"maxPhysicalDrives", 32, 2},
    {"raidLevels", 40, 4},   // bit 3 RAID 5/50/1E, 4 RAID 6, 6 RAID 5p, 20 RAID 60
    {"stripeSizes", 44, 2},  // bit 3 128 KiB ... bit 9 8 MiB
    {"migration", 46, 1},
    {"flashProgress", 47, 1},
    {"noUniqueCommandId", 48, 1},
};

constexpr SimField kSettings[] = {SIM_TAG};

constexpr SimField kSubsystem[] = {
    {"model", 24, 24, E::Text},
    {"wwn", 120, 8, E::Bytes},
};

}  // namespace

const SimLayout kSimControllerPage0{"controllerPage0", 1048, kPage0};
const SimLayout kSimControllerPage1{"controllerPage1", 144, kPage1};
const SimLayout kSimControllerPage2{"controllerPage2", 400, kPage2};
const SimLayout kSimControllerSettings{"controllerSettings", 384, kSettings};
const SimLayout kSimSubsystemInfo{"subsystem", 512, kSubsystem};

}  // namespace testing_support
