// Physical drives, disk arrays, logical drives, spares, the array
// configuration and background activity progress.
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

using E = SimEncoding;

#define SIM_TAG {"page", 0, 2}, {"length", 2, 2}, {"id", 4, 2}

// Status word (84): bits 0-7 configuration (0 unconfigured, 1 array member,
// 2 global spare, 4 dedicated spare, 8 stale, 16 pass-through), 8-15 the
// running activity, 17 PFA, 18 forced, 19 temporarily offline, 20
// revertible spare, 21 present, 22 accessible, 24-31 state (1 online, 2
// missing, 8 rebuilding).
constexpr SimField kDrivePage0[] = {
    SIM_TAG,
    {"array", 6, 2},
    {"sequence", 24, 2},
    {"status", 84, 4},
    {"linkSpeed", 89, 1},  // SATA: 1 1.5 Gb/s, 2 3 Gb/s, 3 6 Gb/s
    {"type", 102, 2},      // 4 SAS, 7 NVMe, other SATA
    {"model", 104, 40, E::Text},
    {"serial", 144, 24, E::Text},
    {"firmware", 168, 8, E::Text},
    {"sectors", 176, 8},
    {"configurableSectors", 184, 8},
    {"mediaType", 192, 1},  // 0 HDD, 2 SSD, other NVMe
};
constexpr SimField kDrivePageN[] = {SIM_TAG};

// Settings page: page code at 0, drive id at 8 (bytes 64 and 72 of the reply).
constexpr SimField kDriveSettings[] = {
    {"page", 0, 2},
    {"id", 8, 2},
};

// SMART data of one drive: drive id, then the drive's 512-byte SMART page.
constexpr SimField kDriveSmart[] = {
    {"id", 0, 2},
    {"smartStatus", 2, 1},  // 0 healthy, 1 threshold exceeded
    {"smartData", 8, 512, E::Bytes},
};

// The drive's side of a firmware download (the device's own state, never
// sent): a scripted refusal, and what the last download brought.
constexpr SimField kDriveFirmware[] = {
    {"refuseFirmware", 0, 1},  // 1: every piece is refused
    {"downloadMode", 1, 1},
    {"nextPiece", 2, 2},
    {"receivedBytes", 4, 4},
    {"downloads", 8, 4},  // downloads completed
};

constexpr SimField kDiskArray[] = {
    {"id", 0, 2},
    {"drives", 2, 2},
    {"logicalDrives", 4, 2},
    {"sectors", 8, 8},
    {"name", 24, 32, E::Text},
};

// 112 bytes, plus 4 x (k - 1) with k the u16 at 46.
constexpr SimField kDiskArraySettings[] = {
    {"id", 0, 2},
    {"name", 8, 32, E::Text},
    {"listCount", 46, 2},
};

// Status word (16): bits 24-31 state (1 online, 2 critical, 4 degraded,
// other offline), 8-15 activity (1 rebuild, 4 initialisation, 5 redundancy
// check, 6 synchronisation, 8 migration, 10 partial synchronisation), 16
// initialised, 17 PFA on a member, 18 synchronised, 19 missing watermark, 20
// transport ready.
constexpr SimField kLogicalDrive[] = {
    {"id", 0, 2},
    {"array", 2, 2},
    {"raidLevel", 4, 1},
    {"sectors", 8, 8},
    {"status", 16, 4},
    {"name", 32, 32, E::Text},
    {"serial", 84, 20, E::Bytes},
};

// Policy word (4): bit 0 write back, 1 read ahead, 2 no read cache, 4 the
// current write policy.
constexpr SimField kLogicalDriveSettings[] = {
    {"id", 0, 2},
    {"policy", 4, 4},
    {"name", 8, 32, E::Text},
};

// 196 bytes; a dedicated spare of n >= 2 arrays is 192 + 4n (array ids from 116).
constexpr SimField kSpare[] = {
    {"id", 32, 2},
    {"drive", 34, 2},
    {"type", 40, 1},  // 2 dedicated, 3 global
    {"arrayCount", 48, 4},
};

// A disk array entry of the configuration: 116 fixed bytes, a list of
// max(n, 1) u32 words, the drive entries, the logical drive entries.
// Flags (44): bit 4 valid, 5 member missing, 6 incomplete, 8 transition,
// 9 PDM, 10 spare check, 11 watermark missing, 12 transport ready, 31 migration.
constexpr SimField kConfigArray[] = {
    {"text", 0, 32, E::Bytes},
    {"id", 32, 2},
    {"logicalDriveCount", 34, 2},
    {"driveCount", 36, 4},
    {"marker", 40, 1},
    {"flags", 44, 4},
    {"listWords", 48, 4},
};

constexpr SimField kConfigDrive[] = {
    {"id", 0, 2},
    {"sequence", 16, 4},
    {"array", 20, 2},
    {"state", 24, 4},
    {"sectors", 28, 8},
    {"configurableSectors", 36, 8},
};

// 208 bytes below two axles, else 136 + 72 a; plus 48 (d - a) for d > a.
constexpr SimField kConfigLogicalDrive[] = {
    {"id", 4, 2},
    {"raidLevel", 12, 1},
    {"axleCount", 68, 2},
    {"memberCount", 72, 2},
};

// 24 bytes and 48 per member.
constexpr SimField kConfigAxle[] = {
    {"number", 0, 2},
    {"memberCount", 2, 2},
};

constexpr SimField kConfigMember[] = {
    {"drive", 0, 2},
    {"start", 4, 8},   // sectors
    {"length", 12, 8},
};

constexpr SimField kRebuildProgress[] = {
    {"array", 0, 2},
    {"sequence", 2, 2},
    {"percent", 4, 1},
    {"state", 5, 1},  // 1 running, 3 paused
    {"type", 6, 1},   // 0 rebuild, 1 transition, 2 PDM
};

constexpr SimField kProgress[] = {
    {"id", 0, 2},
    {"percent", 2, 1},
    {"state", 3, 1},
};

// Media patrol: 12 fixed bytes, 8 per drive behind them.
constexpr SimField kMediaPatrolProgress[] = {
    {"percent", 2, 1},
    {"state", 3, 1},
};

// What the device keeps of a background activity.
constexpr SimField kActivity[] = {
    {"state", 0, 1},           // 0 inactive, 1 running, 3 paused
    {"object", 2, 2},          // logical drive, disk array or spare
    {"sequence", 4, 2},        // drive sequence of a rebuild
    {"percent", 6, 1},         // done when it started or was last paused
    {"percentPerHour", 8, 2},  // progress on the device clock while running
    {"since", 16, 8, E::Signed},  // device time it last started or resumed
};

}  // namespace

const SimLayout kSimDrivePage0{"physicalDrive", 264, kDrivePage0};
const SimLayout kSimDrivePage1{"physicalDrivePage1", 128, kDrivePageN};
const SimLayout kSimDrivePage3{"physicalDrivePage3", 128, kDrivePageN};
const SimLayout kSimDriveSettings{"physicalDriveSettings", 88, kDriveSettings};
const SimLayout kSimDriveSmart{"smart", 520, kDriveSmart};
const SimLayout kSimDriveFirmware{"driveFirmware", 16, kDriveFirmware};
const SimLayout kSimDiskArray{"diskArray", 184, kDiskArray};
const SimLayout kSimDiskArraySettings{"diskArraySettings", 112, kDiskArraySettings};
const SimLayout kSimLogicalDrive{"logicalDrive", 200, kLogicalDrive};
const SimLayout kSimLogicalDriveSettings{"logicalDriveSettings", 112, kLogicalDriveSettings};
const SimLayout kSimSpare{"spare", 196, kSpare};
const SimLayout kSimConfigArray{"configArray", 116, kConfigArray};
const SimLayout kSimConfigDrive{"configDrive", 76, kConfigDrive};
const SimLayout kSimConfigLogicalDrive{"configLogicalDrive", 136, kConfigLogicalDrive};
const SimLayout kSimConfigAxle{"configAxle", 24, kConfigAxle};
const SimLayout kSimConfigMember{"configMember", 48, kConfigMember};
const SimLayout kSimRebuildProgress{"rebuildProgress", 24, kRebuildProgress};
const SimLayout kSimProgress{"progress", 8, kProgress};
const SimLayout kSimMediaPatrolProgress{"mediaPatrolProgress", 12, kMediaPatrolProgress};
const SimLayout kSimActivity{"activity", 24, kActivity};

}  // namespace testing_support
