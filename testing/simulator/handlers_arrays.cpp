// Disk arrays (0x0405, settings 0x0406 / 0x0407, migration progress 0x1405),
// logical drives (0x040B, settings 0x040C / 0x040D) and spares (0x0402 from
// the first spare id on, creation 0x040F, settings 0x0410).
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

constexpr size_t kSpareArrayList = 116;
constexpr size_t kSpareAddEntry = 72;  // u16 id, u16 drive, u8 type, u16 array count at 6, u32 ids from 8
constexpr size_t kSpareAddArrays = 16;
constexpr uint16_t kSpareIdAuto = 0xFFFF;
constexpr size_t kMigrationProgress = 160;  // u16 disk array id first

// A spare's dedicated arrays: COUNT u32 ids from AT of DATA.
void setSpareArrays(SimObject& spare, std::span<const uint8_t> data, size_t at, size_t count) {
    std::vector<uint8_t> words;
    for (size_t i = 0; i < count; ++i) putLe(words, words.size(), getLe(data, at + 4 * i, 4), 4);
    if (!words.empty()) spare.main().patch(kSpareArrayList, words);
    spare.setNumber("arrayCount", static_cast<int64_t>(count));
}

// Spare creation: {u32 n, u32 reserved, n 72-byte entries}; each entry's
// drive must be there and free; an automatic id takes the first free one.
SimReply addSpares(SimulatedSubsystem& sub, const SimCommand& c) {
    auto& s = sub.storage();
    const auto& ctrl = sub.controllers().front().object;
    const std::span<const uint8_t> data = c.dataOut;
    if (data.size() < 8) return SimReply::fail(kFwInvalidParameter);
    const uint64_t n = getLe(data, 0, 4);
    if (n == 0 || data.size() < 8 + n * kSpareAddEntry) return SimReply::fail(kFwInvalidParameter);
    std::vector<SimObject> added;
    for (uint64_t i = 0; i < n; ++i) {
        const size_t at = 8 + i * kSpareAddEntry;
        const auto drive = static_cast<uint16_t>(getLe(data, at + 2, 2));
        const SimObject* d = s.find(s.drives, drive);
        if (!d || d->number("array") != kSimNoArray) return SimReply::fail(kFwInvalidParameter);
        auto taken = [&](uint16_t id) {
            auto same = [&](const SimObject& o) { return o.id() == id || o.number("drive") == drive; };
            return std::any_of(s.spares.begin(), s.spares.end(), same) || std::any_of(added.begin(), added.end(), same);
        };
        auto id = static_cast<uint16_t>(getLe(data, at, 2));
        if (id == kSpareIdAuto) {
            id = static_cast<uint16_t>(ctrl.number("firstSpareId"));
            while (id <= ctrl.number("lastSpareId") && taken(id)) ++id;
        }
        if (id < ctrl.number("firstSpareId") || id > ctrl.number("lastSpareId") || taken(id))
            return SimReply::fail(kFwInvalidParameter);
        SimObject spare = simSpare(id);
        spare.setNumber("drive", drive);
        spare.setNumber("type", data[at + 4]);
        setSpareArrays(spare, data, at + 8, std::min<size_t>(getLe(data, at + 6, 2), kSpareAddArrays));
        added.push_back(std::move(spare));
    }
    s.spares.insert(s.spares.end(), added.begin(), added.end());
    s.derive();
    return {};
}

// Spare settings: spare records from byte 64 in the layout of the spare
// query; each gives its spare's type and dedicated arrays.
SimReply setSpareSettings(SimulatedSubsystem& sub, const SimCommand& c) {
    auto& s = sub.storage();
    const std::span<const uint8_t> data = c.dataOut;
    if (data.size() < 64 + kSimSpare.size) return SimReply::fail(kFwInvalidParameter);
    for (size_t at = 64; at + kSimSpare.size <= data.size();) {
        const uint8_t type = data[at + 40];
        const size_t n = getLe(data, at + 48, 4);
        const size_t length = type == kSimSpareDedicated && n >= 2 ? kSpareArrayList + 4 * n + 76 : kSimSpare.size;
        SimObject* spare = s.find(s.spares, static_cast<uint16_t>(getLe(data, at + 32, 2)));
        if (!spare || at + length > data.size()) return SimReply::fail(kFwInvalidParameter);
        spare->setNumber("type", type);
        setSpareArrays(*spare, data, at + kSpareArrayList, type == kSimSpareDedicated ? n : 0);
        at += length;
    }
    s.derive();
    return {};
}

// Migration progress: one record per disk array from the id asked (0xFFFF:
// all), the array's id first; no array of the model is migrating.
SimReply migrationProgress(SimulatedSubsystem& sub, const SimCommand& c) {
    SimCommand from = c;
    if (c.be16(6) == 0xFFFF) from.block[6] = from.block[7] = 0;
    return pagedReply<SimObject>(from, sub.storage().arrays, [](SimObject& a) {
        std::vector<uint8_t> r(kMigrationProgress, 0);
        putLe(r, 0, a.id(), 2);
        return r;
    });
}

SimReply recordsOf(SimulatedSubsystem& sub, const SimCommand& c, std::vector<SimObject>& list, const SimLayout& layout) {
    (void)sub;
    return pagedReply<SimObject>(c, list, [&](SimObject& o) {
        std::vector<uint8_t> r = o.record(layout).bytes();
        r.resize(layout.size);
        return r;
    });
}

// Disk array settings: 112 bytes, plus 4 x (k - 1) for the k at 46.
SimReply diskArraySettings(SimulatedSubsystem& sub, const SimCommand& c) {
    return pagedReply<SimObject>(c, sub.storage().arrays, [&](SimObject& a) {
        std::vector<uint8_t> r = a.record(kSimDiskArraySettings).bytes();
        const size_t k = a.number("listCount");
        r.resize(kSimDiskArraySettings.size + (k > 1 ? 4 * (k - 1) : 0));
        return r;
    });
}

// A settings write: records of SIZE bytes from byte 64, the u16 id first;
// each replaces the object's settings record, and its name becomes the
// object's name.
SimReply writeSettings(SimulatedSubsystem& sub, const SimCommand& c, std::vector<SimObject>& list,
                       const SimLayout& layout) {
    const size_t size = layout.size;
    if (c.dataOut.size() < 64 + size) return SimReply::fail(kFwInvalidParameter);
    for (size_t at = 64; at + size <= c.dataOut.size(); at += size) {
        SimObject* o = sub.storage().find(list, static_cast<uint16_t>(getLe(c.dataOut, at, 2)));
        if (!o) return SimReply::fail(kFwInvalidParameter);
        SimRecord& settings = o->record(layout);
        settings.patch(0, std::span(c.dataOut).subspan(at, size));
        o->set("name", settings.text("name"));
    }
    return {};
}

// Spares: 196 bytes, or 192 + 4n for a dedicated spare of n >= 2 arrays.
SimReply spareInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    return pagedReply<SimObject>(c, sub.storage().spares, [](SimObject& sp) {
        std::vector<uint8_t> r = sp.main().bytes();
        const size_t n = sp.number("arrayCount");
        r.resize(sp.number("type") == kSimSpareDedicated && n >= 2 ? kSpareArrayList + 4 * n + 76 : kSimSpare.size);
        return r;
    });
}

// 0x0402 serves two queries: the spare query (start id from the first spare
// id on) and the array configuration read (a disk array id, below it).
SimReply sparesOrConfiguration(SimulatedSubsystem& sub, const SimCommand& c) {
    const auto& ctrl = sub.controllers().front().object;
    if (c.be16(6) >= ctrl.number("firstSpareId")) return spareInfo(sub, c);
    return arrayConfigurationRead(sub, c);
}

}  // namespace

void addArrayHandlers(SimHandlerTable& table) {
    table.add(0x0402, sparesOrConfiguration);
    table.add(0x040F, addSpares);
    table.add(0x0410, setSpareSettings);
    table.add(0x1405, migrationProgress);
    table.add(0x0405, [](SimulatedSubsystem& s, const SimCommand& c) {
        return recordsOf(s, c, s.storage().arrays, kSimDiskArray);
    });
    table.add(0x0406, diskArraySettings);
    table.add(0x0407, [](SimulatedSubsystem& s, const SimCommand& c) {
        return writeSettings(s, c, s.storage().arrays, kSimDiskArraySettings);
    });
    table.add(0x040B, [](SimulatedSubsystem& s, const SimCommand& c) {
        return recordsOf(s, c, s.storage().logicalDrives, kSimLogicalDrive);
    });
    table.add(0x040C, [](SimulatedSubsystem& s, const SimCommand& c) {
        return recordsOf(s, c, s.storage().logicalDrives, kSimLogicalDriveSettings);
    });
    table.add(0x040D, [](SimulatedSubsystem& s, const SimCommand& c) {
        return writeSettings(s, c, s.storage().logicalDrives, kSimLogicalDriveSettings);
    });
}

}  // namespace testing_support
