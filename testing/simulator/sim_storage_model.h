// What a simulated subsystem stores: physical drives, disk arrays, logical
// drives, spares, enclosures with their elements, host ports, the
// background activities that run on them, the event logs, settings records
// written to it, and iSCSI sessions. The handlers answer from it and change it.
//
// Every object is a SimObject over the layouts of sim_layouts.h, so a model
// file sets any field by its name. In a model file the key "storage" holds
//   {"physicalDrives": [{"id": 0, "array": 0, "sequence": 0, "model": "...", ...}],
//    "diskArrays": [...], "logicalDrives": [...],
//    "spares": [{"id": 100, "drive": 3, "type": 2, "arrays": [0, 1]}],
//    "enclosures": [{"id": 0, "fans": [{...}], "powerSupplies": [...], "slots": [...],
//                    "temperatureSensors": [...], "voltageSensors": [...], "batteries": [...], ...}],
//    "fcPorts": [...], "sasPorts": [...], "iscsiPorts": [...],
//    "activities": {"rebuild": {"state": 1, "object": 0, "percentPerHour": 60}, ...},
//    "events": {"runtime": {"nextSequence": 65530, "records": [{...}]}, "ddf": {...}, "nvram": {...}},
//    "iscsiSessions": {"1": 2}, "pingReplies": ["10.0.0.5"]}
// Any record may carry "patches": [{"offset": n, "hex": "..."}] laid over its
// main record. Without "storage" a subsystem holds the standard set.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/simulator/sim_layouts.h"
#include "testing/simulator/sim_object.h"

namespace testing_support {

inline constexpr uint16_t kSimNoArray = 0xFFFF;
inline constexpr uint8_t kSimSpareDedicated = 2;
inline constexpr uint8_t kSimSpareGlobal = 3;

// A model that cannot be read: the message names the record and the field.
class SimModelError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Runs READ, turning field and JSON errors into model errors that name WHERE.
template <typename Read>
void simNamingErrors(const std::string& where, Read read) {
    try {
        read();
    } catch (const SimModelError& e) {
        throw SimModelError(where + ": " + e.what());
    } catch (const SimFieldError& e) {
        throw SimModelError(where + ": " + e.what());
    } catch (const nlohmann::json::exception& e) {
        throw SimModelError(where + ": " + e.what());
    }
}

// New objects with the device's defaults.
SimObject simDrive(uint16_t id);
SimObject simDiskArray(uint16_t id);
SimObject simLogicalDrive(uint16_t id);
SimObject simSpare(uint16_t id);

struct SimEnclosureModel {
    SimObject info{&kSimEnclosure, &kSimEnclosureStatus};
    std::vector<SimObject> fans, powerSupplies, slots, temperatureSensors, voltageSensors, batteries;
    uint16_t id() const { return info.id(); }
};

// The background activities, by the opcode family that drives them.
enum class SimActivity : uint8_t { MediaPatrol, Initialization, Rebuild, Synchronization, RedundancyCheck, SpareCheck };
inline constexpr size_t kSimActivityCount = 6;
inline constexpr uint8_t kSimActivityInactive = 0, kSimActivityRunning = 1, kSimActivityPaused = 3;

// An event log: records in the order posted; the device numbers them with
// 16-bit sequence numbers that wrap from 65535 to 0, and drops the oldest
// when full.
struct SimEventLog {
    std::deque<SimRecord> records;
    uint16_t nextSequence = 0;
    size_t capacity = 1024;

    // Numbers EVENT and stamps it with NOW unless its time was given.
    const SimRecord& post(SimRecord event, int64_t now);
};
// The event logs by their location code: 1 the runtime (RAM) log, 2 the
// DDF log, 4 the NVRAM log.
inline constexpr uint8_t kSimEventsRuntime = 1, kSimEventsDdf = 2, kSimEventsNvram = 4;

// A configuration image on its way in (0x04FB, chunks of 0x0400 or 0x0403,
// 0x04FD). It belongs to the lock grant it was opened under (0: a device
// without the lock) and goes when that lock does.
struct SimConfigTransfer {
    bool active = false;
    uint64_t grant = 0;
    uint16_t opcode = 0;  // 0x0400 array creation, 0x0403 logical drive creation
    uint16_t array = 0;   // for 0x0403
    uint32_t total = 0;   // from the header of 0x04FB
    std::vector<uint8_t> data;
    bool begun = false;   // opened by 0x04FB: ends with 0x04FD
};

struct SimStorageModel {
    std::vector<SimObject> drives, arrays, logicalDrives, spares;
    std::vector<SimEnclosureModel> enclosures;
    std::vector<SimObject> fcPorts, sasPorts, iscsiPorts;
    std::map<uint8_t, unsigned> iscsiSessions;  // sessions by port
    std::set<std::string> pingReplies;          // IPv4 addresses that answer a port's ping
    std::array<SimObject, kSimActivityCount> activities{
        SimObject{&kSimActivity}, SimObject{&kSimActivity}, SimObject{&kSimActivity},
        SimObject{&kSimActivity}, SimObject{&kSimActivity}, SimObject{&kSimActivity}};
    std::map<uint8_t, SimEventLog> eventLogs{{kSimEventsRuntime, {}}, {kSimEventsDdf, {}}, {kSimEventsNvram, {}}};  // by location
    // Settings records written to the subsystem, by the opcode that wrote them.
    std::map<uint16_t, std::vector<uint8_t>> settings;
    SimConfigTransfer transfer;

    SimObject& activity(SimActivity a) { return activities[static_cast<size_t>(a)]; }
    // Starts A on OBJECT at device time NOW.
    void startActivity(SimActivity a, uint16_t object, int64_t now, uint16_t sequence = 0);
    // The percentage done at NOW (running activities advance by their
    // percentPerHour); an activity that reaches 100 ends.
    uint8_t activityPercent(SimActivity a, int64_t now);

    SimObject* find(std::vector<SimObject>& list, uint16_t id);
    SimEnclosureModel* enclosure(uint16_t id);

    // Fields the device works out from the objects (a drive's configuration
    // and state, an array's drive and logical drive counts and size, the
    // spares' array counts); fields a model file gave stay as given.
    void derive();

    // Five SAS drives; disk array 0 of drives 0 to 2 with logical drive 0
    // (RAID 5); drive 3 the global spare 100; drive 4 free; one enclosure.
    static SimStorageModel standard();
};

// The "storage" object of a model file; throws SimModelError.
SimStorageModel parseStorageModel(const nlohmann::json& j);

// Lays the "patches" of a model record over RECORD; throws SimModelError.
void applyRecordPatches(SimRecord& record, const nlohmann::json& patches, const std::string& where);

}  // namespace testing_support
