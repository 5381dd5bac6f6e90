// Drives, disk arrays, logical drives, spares, background activities,
// enclosures, statistics, controller settings and iSCSI sessions, answered
// from the subsystem's storage model in the layouts the decoders read; and a
// plain answer for every other command of the query and settings calls (an
// empty reply for a read: the subsystem holds none of those objects; a write
// is kept by opcode).
#include <algorithm>
#include <functional>

#include "storage/transport/firmware_command_table.h"
#include "storage/api/query_command.h"
#include "testing/simulator/sim_handlers.h"

namespace testing_support {
namespace {

// Firmware completion of a control or progress read while the activity does
// not run (travels as ASCQ 0x51).
constexpr uint16_t kFwActivityNotRunning = 0x0051;
constexpr uint16_t kFwNoSuchSession = 0x0056;

// Reply room: the caller's buffer, or less when the block asks for less.
size_t room(const SimCommand& c) {
    size_t r = c.dataCapacity;
    if (uint16_t asked = c.be16(10); asked != 0 && asked < r) r = asked;
    return r;
}

// Count in byte 14; 0 asks for all.
size_t wanted(const SimCommand& c) { return c.block[14] ? c.block[14] : SIZE_MAX; }

// Whole records of the objects from the start id (bytes 6-7) on, as many as
// asked and as fit behind the header.
template <typename T>
SimReply paged(const SimCommand& c, const std::vector<T>& objects, uint16_t T::*id,
               const std::function<std::vector<uint8_t>(const T&)>& record) {
    std::vector<const T*> sorted;
    for (const auto& o : objects)
        if (o.*id >= c.be16(6)) sorted.push_back(&o);
    std::sort(sorted.begin(), sorted.end(), [&](const T* a, const T* b) { return a->*id < b->*id; });
    std::vector<uint8_t> payload;
    size_t taken = 0;
    for (const T* o : sorted) {
        if (taken == wanted(c)) break;
        auto r = record(*o);
        if (64 + payload.size() + r.size() > room(c)) break;
        payload.insert(payload.end(), r.begin(), r.end());
        ++taken;
    }
    return SimReply::withHeader(std::move(payload));
}

// A tagged record {u16 page, u16 length} of SIZE bytes for object ID.
std::vector<uint8_t> tagged(int page, size_t size, uint16_t id) {
    std::vector<uint8_t> r(size, 0);
    putLe(r, 0, static_cast<uint64_t>(page), 2);
    putLe(r, 2, size - 4, 2);
    putLe(r, 4, id, 2);
    return r;
}

// ---- Physical drives: pages 0 (264 bytes), 1 and 3 (128); 255 = 0 and 1.

constexpr uint32_t kPdPresent = 1u << 21, kPdAccessible = 1u << 22, kPdOnline = 1u << 24;

uint32_t driveStatus(const SimStorageModel& s, const SimPhysicalDrive& d) {
    uint32_t config = d.array != kSimNoArray ? 1 : 0;
    for (const auto& sp : s.spares)
        if (sp.drive == d.id) config = sp.type == kSimSpareGlobal ? 2 : 4;
    return config | kPdPresent | kPdAccessible | kPdOnline;
}

std::vector<uint8_t> drivePage(const SimStorageModel& s, const SimPhysicalDrive& d, int page) {
    if (page != 0) return tagged(page, 128, d.id);
    auto r = tagged(0, 264, d.id);
    putLe(r, 6, d.array, 2);
    putLe(r, 24, d.sequence, 2);
    putLe(r, 84, driveStatus(s, d), 4);
    r[89] = 3;  // 6 Gb/s
    putLe(r, 102, d.type, 2);
    putText(r, 104, d.model, 40);
    putText(r, 144, d.serial, 24);
    putText(r, 168, "SIM1", 8);
    putLe(r, 176, d.sectors, 8);
    return r;
}

SimReply physicalDriveInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    const uint8_t page = c.block[8];
    std::vector<int> pages;
    if (page == 0xFF) pages = {0, 1};
    else if (page == 0 || page == 1 || page == 3) pages = {page};
    else return SimReply::fail(kFwInvalidParameter);
    const auto& s = sub.storage();
    return paged<SimPhysicalDrive>(c, s.drives, &SimPhysicalDrive::id, [&](const SimPhysicalDrive& d) {
        std::vector<uint8_t> all;
        for (int p : pages) {
            auto r = drivePage(s, d, p);
            all.insert(all.end(), r.begin(), r.end());
        }
        return all;
    });
}

// ---- Logical drives: information 200 bytes, settings 112.

constexpr uint32_t kLdOnline = 1u << 24, kLdInitialised = 1u << 16, kLdSynchronised = 1u << 18;

SimReply logicalDriveInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    return paged<SimLogicalDrive>(c, sub.storage().logicalDrives, &SimLogicalDrive::id, [](const SimLogicalDrive& l) {
        std::vector<uint8_t> r(200, 0);
        putLe(r, 0, l.id, 2);
        putLe(r, 2, l.array, 2);
        r[4] = l.raidLevel;
        putLe(r, 8, l.sectors, 8);
        putLe(r, 16, kLdOnline | kLdInitialised | kLdSynchronised, 4);
        putText(r, 32, l.name, 32);
        putText(r, 84, "SIMLD" + std::to_string(l.id), 20);
        return r;
    });
}

SimReply logicalDriveSettings(SimulatedSubsystem& sub, const SimCommand& c) {
    return paged<SimLogicalDrive>(c, sub.storage().logicalDrives, &SimLogicalDrive::id, [](const SimLogicalDrive& l) {
        std::vector<uint8_t> r(112, 0);
        putLe(r, 0, l.id, 2);
        putLe(r, 4, 0x3, 4);  // write back, read ahead
        putText(r, 8, l.name, 32);
        return r;
    });
}

// Names of the records of a settings write (RECORD bytes each from byte 64,
// the u16 id first, the name at byte 8).
template <typename T>
SimReply renameFrom(const SimCommand& c, std::vector<T>& objects, size_t record) {
    for (size_t at = 64; at + record <= c.dataOut.size(); at += record) {
        const uint16_t id = static_cast<uint16_t>(c.dataOut[at] | c.dataOut[at + 1] << 8);
        auto it = std::find_if(objects.begin(), objects.end(), [&](const T& o) { return o.id == id; });
        if (it == objects.end()) return SimReply::fail(kFwInvalidParameter);
        const char* name = reinterpret_cast<const char*>(&c.dataOut[at + 8]);
        it->name.assign(name, strnlen(name, 32));
    }
    return {};
}

// ---- Disk arrays: information 184 bytes, settings 112.

SimReply diskArrayInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    const auto& s = sub.storage();
    return paged<SimDiskArray>(c, s.arrays, &SimDiskArray::id, [&](const SimDiskArray& a) {
        std::vector<uint8_t> r(184, 0);
        uint64_t sectors = 0;
        uint16_t drives = 0, lds = 0;
        for (const auto& d : s.drives)
            if (d.array == a.id) ++drives, sectors += d.sectors;
        for (const auto& l : s.logicalDrives)
            if (l.array == a.id) ++lds;
        putLe(r, 0, a.id, 2);
        putLe(r, 2, drives, 2);
        putLe(r, 4, lds, 2);
        putLe(r, 8, sectors, 8);
        putText(r, 24, a.name, 32);
        return r;
    });
}

SimReply diskArraySettings(SimulatedSubsystem& sub, const SimCommand& c) {
    return paged<SimDiskArray>(c, sub.storage().arrays, &SimDiskArray::id, [](const SimDiskArray& a) {
        std::vector<uint8_t> r(112, 0);
        putLe(r, 0, a.id, 2);
        putText(r, 8, a.name, 32);
        return r;
    });
}

// ---- Spares: 196 bytes, or 192 + 4n for a dedicated spare of n >= 2 arrays.

SimReply spareInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    return paged<SimSpare>(c, sub.storage().spares, &SimSpare::id, [](const SimSpare& sp) {
        const size_t n = sp.arrays.size();
        std::vector<uint8_t> r(sp.type == kSimSpareDedicated && n >= 2 ? 192 + 4 * n : 196, 0);
        putLe(r, 32, sp.id, 2);
        putLe(r, 34, sp.drive, 2);
        r[40] = sp.type;
        putLe(r, 48, n, 4);
        for (size_t i = 0; i < n; ++i) putLe(r, 116 + 4 * i, sp.arrays[i], 4);
        return r;
    });
}

// ---- Controller settings: page 0 (384 bytes) per controller.

SimReply controllerSettings(SimulatedSubsystem& sub, const SimCommand& c) {
    if (c.block[8] != 0) return SimReply::fail(kFwInvalidParameter);
    return paged<SimControllerModel>(c, sub.model().controllers, &SimControllerModel::id,
                                     [](const SimControllerModel& ctrl) { return tagged(0, 384, ctrl.id); });
}

// ---- Background activities.

struct ActivityOpcodes {
    SimActivity activity;
    uint16_t family;  // high byte of the opcodes: xx01 start ... xx05 progress
    size_t progressRecord;
};
constexpr ActivityOpcodes kActivities[] = {
    {SimActivity::MediaPatrol, 0x0500, 0},
    {SimActivity::Initialization, 0x0600, 8},
    {SimActivity::Rebuild, 0x0800, 24},
    {SimActivity::Synchronization, 0x0900, 8},
    {SimActivity::RedundancyCheck, 0x0C00, 8},
    {SimActivity::SpareCheck, 0x1300, 8},
};

SimReply activityCommand(SimulatedSubsystem& sub, const SimCommand& c, const ActivityOpcodes& a) {
    SimActivityState& st = sub.storage().activity(a.activity);
    const uint8_t step = static_cast<uint8_t>(c.opcode() & 0xFF);
    if (step == 0x01 || step == 0x06) {
        st = {true, false, c.be16(6), 0};
        return {};
    }
    if (!st.running) return SimReply::fail(kFwActivityNotRunning);
    switch (step) {
        case 0x02: st.running = st.paused = false; return {};
        case 0x03: st.paused = true; return {};
        case 0x04: st.paused = false; return {};
        default: break;
    }
    // Progress: one record of the running activity.
    std::vector<uint8_t> r(a.progressRecord ? a.progressRecord : 12, 0);
    putLe(r, 0, st.object, 2);
    if (a.activity == SimActivity::Rebuild) {
        putLe(r, 2, c.be16(8), 2);
        r[4] = st.percent;
        r[5] = st.paused;
    } else {
        r[2] = st.percent;
        r[3] = st.paused;
    }
    return SimReply::withHeader(std::move(r));
}

// ---- Enclosures: a 64-byte information record; the 1024-byte status buffer.

SimReply enclosureInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    return paged<SimEnclosure>(c, sub.storage().enclosures, &SimEnclosure::id, [](const SimEnclosure& e) {
        std::vector<uint8_t> r(64, 0);
        r[0] = e.fans;
        r[1] = e.powerSupplies;
        r[2] = e.slots;
        r[4] = e.voltageSensors;
        r[8] = e.temperatureSensors;
        r[16] = 2;  // controllers
        return r;
    });
}

SimReply enclosureStatus(SimulatedSubsystem& sub, const SimCommand& c) {
    const auto& encs = sub.storage().enclosures;
    auto it = std::find_if(encs.begin(), encs.end(), [&](const SimEnclosure& e) { return e.id == c.be16(6); });
    if (it == encs.end()) return SimReply::fail(kFwInvalidParameter);
    std::vector<uint8_t> status(1024 - 64, 0);
    std::fill_n(status.begin(), it->fans + it->powerSupplies, 1);  // all OK
    return SimReply::withHeader(std::move(status));
}

// ---- Statistics: u16 count at 64 (u16 record size marker at 66), records from 72.

struct StatsKind {
    size_t record;
    uint16_t marker;
};

SimReply statistics(SimulatedSubsystem& sub, const SimCommand& c, StatsKind kind, std::vector<uint16_t> ids) {
    std::vector<uint8_t> payload(8, 0);
    uint16_t count = 0;
    for (uint16_t id : ids) {
        if (id < c.be16(6) || count == wanted(c)) continue;
        if (64 + payload.size() + kind.record > room(c)) break;
        std::vector<uint8_t> r(kind.record, 0);
        putLe(r, 0, id, kind.marker == 256 ? 2 : 1);
        putLe(r, 8, 1000u + id, 8);  // reads
        putLe(r, 16, 500u + id, 8);  // writes
        payload.insert(payload.end(), r.begin(), r.end());
        ++count;
    }
    (void)sub;
    putLe(payload, 0, count, 2);
    putLe(payload, 2, kind.marker, 2);
    return SimReply::withHeader(std::move(payload));
}

template <typename T>
std::vector<uint16_t> idsOf(const std::vector<T>& objects) {
    std::vector<uint16_t> ids;
    for (const auto& o : objects) ids.push_back(o.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// ---- iSCSI: the session list (object kind 11) of a port, and its delete.

constexpr uint8_t kIscsiKindSessions = 11;

SimReply iscsiInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    if (c.block[8] != kIscsiKindSessions) return SimReply::withHeader({});
    const auto port = static_cast<uint8_t>(c.be16(6));
    if (sub.storage().iscsiSessions[port] == 0) return SimReply::withHeader({});
    std::vector<uint8_t> r(456, 0);
    putLe(r, 0, port, 2);
    putLe(r, 2, sub.storage().iscsiSessions[port] - 1, 2);  // the newest session
    return SimReply::withHeader(std::move(r));
}

SimReply iscsiDeleteSession(SimulatedSubsystem& sub, const SimCommand& c) {
    auto& count = sub.storage().iscsiSessions[static_cast<uint8_t>(c.be16(6))];
    if (count == 0) return SimReply::fail(kFwNoSuchSession);
    --count;
    return {};
}

// ---- Every other command of the query and settings calls.

// A write is kept whole under its opcode; the matching read gives it back.
constexpr std::pair<uint16_t, uint16_t> kSettingsPairs[] = {
    {0x0305, 0x0306},  // subsystem settings
    {0x0353, 0x0354},  // clique settings
    {0x2001, 0x2002},  // LCD
    {0x0F06, 0x0F0B},  // FRU
    {0x0409, 0x040A},  // physical drive settings
};

SimReply keepWrite(SimulatedSubsystem& sub, const SimCommand& c) {
    sub.storage().settings[c.opcode()].assign(c.dataOut.begin(), c.dataOut.end());
    return {};
}

SimReply readBack(SimulatedSubsystem& sub, const SimCommand& c, uint16_t writeOpcode) {
    auto it = sub.storage().settings.find(writeOpcode);
    if (it == sub.storage().settings.end() || it->second.size() < 64) {
        const size_t r = room(c);
        return SimReply::withHeader(std::vector<uint8_t>(r > 64 ? r - 64 : 0, 0));
    }
    return {it->second, std::nullopt};
}

SimReply plain(SimulatedSubsystem& sub, const SimCommand& c) {
    if (c.direction == platform::devices::DataDirection::FromDevice) return SimReply::withHeader({});
    return keepWrite(sub, c);
}

}  // namespace

void addStorageHandlers(SimHandlerTable& table) {
    for (const auto& cmd : tidecore::queryCommands()) {
        if (tidecore::findFirmwareCommand(cmd.opcode)) table.emplace(cmd.opcode, plain);
        if (cmd.alternative) table.emplace(cmd.alternative, plain);
    }
    table[0x0606] = plain;
    for (auto [read, write] : kSettingsPairs) {
        table[write] = keepWrite;
        table[read] = [write](SimulatedSubsystem& sub, const SimCommand& c) { return readBack(sub, c, write); };
    }
    table[0x0302] = controllerSettings;
    table[0x0315] = controllerSettings;
    table[0x0402] = spareInfo;
    table[0x0405] = diskArrayInfo;
    table[0x0406] = diskArraySettings;
    table[0x0407] = [](SimulatedSubsystem& sub, const SimCommand& c) {
        return renameFrom(c, sub.storage().arrays, 112);
    };
    table[0x0408] = physicalDriveInfo;
    table[0x040B] = logicalDriveInfo;
    table[0x040C] = logicalDriveSettings;
    table[0x040D] = [](SimulatedSubsystem& sub, const SimCommand& c) {
        return renameFrom(c, sub.storage().logicalDrives, 112);
    };
    for (const auto& a : kActivities)
        for (uint16_t step : {0x01, 0x02, 0x03, 0x04, 0x05})
            table[static_cast<uint16_t>(a.family | step)] = [a](SimulatedSubsystem& sub, const SimCommand& c) {
                return activityCommand(sub, c, a);
            };
    table[0x0606] = [](SimulatedSubsystem& sub, const SimCommand& c) {
        return activityCommand(sub, c, kActivities[1]);
    };
    table[0x0F00] = enclosureInfo;
    table[0x0F01] = enclosureStatus;
    table[0x1203] = [](SimulatedSubsystem& sub, const SimCommand& c) {
        return statistics(sub, c, {104, 104}, idsOf(sub.model().controllers));
    };
    table[0x1204] = [](SimulatedSubsystem& sub, const SimCommand& c) {
        return statistics(sub, c, {96, 96}, idsOf(sub.storage().logicalDrives));
    };
    table[0x1206] = [](SimulatedSubsystem& sub, const SimCommand& c) {
        return statistics(sub, c, {256, 256}, idsOf(sub.storage().drives));
    };
    table[0x0E01] = iscsiInfo;
    table[0x0E0C] = iscsiDeleteSession;
}

}  // namespace testing_support
