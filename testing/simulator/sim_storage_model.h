// What a simulated subsystem stores: physical drives, disk arrays, logical
// drives, spares, enclosures, the background activities that run on them,
// settings records written to it, and iSCSI sessions. The handlers of
// handlers_storage.cpp answer from it and change it.
//
// In a model file the key "storage" holds {"physicalDrives": [{"id", "array",
// "sequence", "type", "sectors", "model", "serial"}], "diskArrays": [{"id",
// "name"}], "logicalDrives": [{"id", "array", "raidLevel", "sectors",
// "name"}], "spares": [{"id", "drive", "type", "arrays"}], "enclosures":
// [{"id", "fans", "powerSupplies", "slots"}], "iscsiSessions": {"port": n}};
// without it a subsystem holds the standard set (SimStorageModel::standard).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace testing_support {

inline constexpr uint16_t kSimNoArray = 0xFFFF;

struct SimPhysicalDrive {
    uint16_t id = 0;
    uint16_t array = kSimNoArray;  // the disk array it belongs to
    uint16_t sequence = 0;         // its place in that array
    uint16_t type = 4;             // 4 SAS, 7 NVMe, other SATA
    uint64_t sectors = 1953525168;
    std::string model = "SIM SAS 1TB";
    std::string serial;
};

struct SimDiskArray {
    uint16_t id = 0;
    std::string name;
};

struct SimLogicalDrive {
    uint16_t id = 0;
    uint16_t array = 0;
    uint8_t raidLevel = 5;
    uint64_t sectors = 0;
    std::string name;
};

inline constexpr uint8_t kSimSpareDedicated = 2;
inline constexpr uint8_t kSimSpareGlobal = 3;

struct SimSpare {
    uint16_t id = 0;
    uint16_t drive = 0;
    uint8_t type = kSimSpareGlobal;
    std::vector<uint32_t> arrays;  // for a dedicated spare
};

struct SimEnclosure {
    uint16_t id = 0;
    uint8_t fans = 2;
    uint8_t powerSupplies = 2;
    uint8_t slots = 8;
    uint8_t voltageSensors = 2;
    uint8_t temperatureSensors = 2;
};

// The background activities, by the opcode family that drives them.
enum class SimActivity : uint8_t { MediaPatrol, Initialization, Rebuild, Synchronization, RedundancyCheck, SpareCheck };
inline constexpr size_t kSimActivityCount = 6;

struct SimActivityState {
    bool running = false;
    bool paused = false;
    uint16_t object = 0;   // the logical drive, disk array or spare it runs on
    uint8_t percent = 0;   // done so far
};

struct SimStorageModel {
    std::vector<SimPhysicalDrive> drives;
    std::vector<SimDiskArray> arrays;
    std::vector<SimLogicalDrive> logicalDrives;
    std::vector<SimSpare> spares;
    std::vector<SimEnclosure> enclosures;
    std::map<uint8_t, unsigned> iscsiSessions;  // sessions by port
    std::array<SimActivityState, kSimActivityCount> activities{};
    // Settings records written to the subsystem, by the opcode that reads them back.
    std::map<uint16_t, std::vector<uint8_t>> settings;

    SimActivityState& activity(SimActivity a) { return activities[static_cast<size_t>(a)]; }

    // Five SAS drives; disk array 0 of drives 0 to 2 with logical drive 0
    // (RAID 5); drive 3 the global spare 100; drive 4 free; one enclosure.
    static SimStorageModel standard();
};

// The "storage" object of a model file; throws std::invalid_argument.
SimStorageModel parseStorageModel(const nlohmann::json& j);

}  // namespace testing_support
