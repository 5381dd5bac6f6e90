// Physical drives: information (0x0408, pages 0, 1 and 3; 255 = 0 and 1),
// settings (0x0409, variant 0x0418, write 0x040A), missing drives (0x040E)
// and SMART data (0x1903).
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

SimReply physicalDriveInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    const uint8_t page = c.block[8];
    std::vector<const SimLayout*> pages;
    if (page == 0xFF) pages = {&kSimDrivePage0, &kSimDrivePage1};
    else if (page == 0) pages = {&kSimDrivePage0};
    else if (page == 1) pages = {&kSimDrivePage1};
    else if (page == 3) pages = {&kSimDrivePage3};
    else return SimReply::fail(kFwInvalidParameter);
    return pagedReply<SimObject>(c, sub.storage().drives, [&](SimObject& d) {
        std::vector<uint8_t> all;
        for (const SimLayout* p : pages) {
            const int number = p == &kSimDrivePage0 ? 0 : p == &kSimDrivePage1 ? 1 : 3;
            auto r = taggedRecord(d.record(*p), number);
            all.insert(all.end(), r.begin(), r.end());
        }
        return all;
    });
}

// Settings pages 0 to 4: 88, 40, 54, 72, 73 bytes; the page code first, the
// drive id at 8. A write kept for a drive is what later reads give.
constexpr size_t kSettingsPageSize[] = {88, 40, 54, 72, 73};

SimReply physicalDriveSettings(SimulatedSubsystem& sub, const SimCommand& c) {
    const uint8_t page = c.block[8];
    if (page > 4) return SimReply::fail(kFwInvalidParameter);
    return pagedReply<SimObject>(c, sub.storage().drives, [&](SimObject& d) {
        std::vector<uint8_t> r = d.record(kSimDriveSettings).bytes();
        r.resize(kSettingsPageSize[page]);
        putLe(r, 0, page, 2);
        return r;
    });
}

SimReply setPhysicalDriveSettings(SimulatedSubsystem& sub, const SimCommand& c) {
    const auto& d = c.dataOut;
    if (d.size() < 64 + 10) return SimReply::fail(kFwInvalidParameter);
    const uint8_t page = static_cast<uint8_t>(getLe(d, 64, 2));
    if (page > 4) return SimReply::fail(kFwInvalidParameter);
    for (size_t at = 64; at + kSettingsPageSize[page] <= d.size(); at += kSettingsPageSize[page]) {
        SimObject* drive = sub.storage().find(sub.storage().drives, static_cast<uint16_t>(getLe(d, at + 8, 2)));
        if (!drive) return SimReply::fail(kFwInvalidParameter);
        if (page == 0) drive->record(kSimDriveSettings).patch(0, std::span(d).subspan(at, kSettingsPageSize[page]));
    }
    return {};
}

// Missing drives: u16 count at 66, 264-byte records from 72 (none here).
SimReply missingDrives(SimulatedSubsystem&, const SimCommand&) { return SimReply::withHeader(std::vector<uint8_t>(8, 0)); }

// SMART data of the drive in bytes 6-7.
SimReply smartInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    SimObject* drive = sub.storage().find(sub.storage().drives, c.be16(6));
    if (!drive) return SimReply::fail(kFwInvalidParameter);
    std::vector<uint8_t> r = drive->record(kSimDriveSmart).bytes();
    r.resize(std::min(r.size(), replyRoom(c) > 64 ? replyRoom(c) - 64 : 0));
    return SimReply::withHeader(std::move(r));
}

}  // namespace

void addDriveHandlers(SimHandlerTable& table) {
    table.add(0x0408, physicalDriveInfo);
    table.add(0x0409, physicalDriveSettings);
    table.add(0x0418, physicalDriveSettings);
    table.add(0x040A, setPhysicalDriveSettings);
    table.add(0x040E, missingDrives);
    table.add(0x1903, smartInfo);
}

}  // namespace testing_support
