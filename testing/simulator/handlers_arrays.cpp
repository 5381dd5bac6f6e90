// Disk arrays (0x0405, settings 0x0406 / 0x0407), logical drives (0x040B,
// settings 0x040C / 0x040D) and spares (0x0402 from the first spare id on).
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

constexpr size_t kSpareArrayList = 116;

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
