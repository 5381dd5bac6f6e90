// Controller information (0x0301, pages 0 to 2), controller settings (0x0302,
// 0x0315 read, 0x0303 write) and subsystem information (0x0304).
#include "testing/simulator/sim_handlers.h"
#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

constexpr uint8_t kAllPages = 0xFF;
const SimLayout* const kInfoPages[] = {&kSimControllerPage0, &kSimControllerPage1, &kSimControllerPage2};

std::vector<uint8_t> pageRecord(SimulatedSubsystem& sub, const SimControllerModel& ctrl, int page) {
    SimRecord fields = ctrl.object.record(*kInfoPages[page]);
    if (page == 0) fields.derive("logicalDrives", static_cast<int64_t>(sub.storage().logicalDrives.size()));
    std::vector<uint8_t> record = taggedRecord(fields, page);
    applyPatches(record, ctrl.patches, page);
    record.resize(kInfoPages[page]->size);  // patches never grow a record
    return record;
}

// Whole controllers from the start id (bytes 6-7) on, each as the pages that
// PAGES_OF gives; none at or above the start id is an invalid parameter.
SimReply controllerPages(SimulatedSubsystem& sub, const SimCommand& c,
                         const std::function<std::vector<uint8_t>(const SimControllerModel&)>& pagesOf) {
    const size_t count = replyCount(c);
    std::vector<uint8_t> payload;
    size_t taken = 0;
    bool any = false;
    for (const auto& ctrl : sub.controllers()) {
        if (ctrl.id() < c.be16(6)) continue;
        any = true;
        if (taken == count) break;
        auto records = pagesOf(ctrl);
        if (64 + payload.size() + records.size() > replyRoom(c)) break;  // whole controllers only
        payload.insert(payload.end(), records.begin(), records.end());
        ++taken;
    }
    if (!any) return SimReply::fail(kFwInvalidParameter);
    return SimReply::withHeader(std::move(payload));
}

SimReply controllerInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    const uint8_t page = c.block[8];
    if (page != kAllPages && page > 2) return SimReply::fail(kFwInvalidParameter);
    return controllerPages(sub, c, [&](const SimControllerModel& ctrl) {
        std::vector<uint8_t> records;
        for (int p = 0; p <= 2; ++p) {
            if (page != kAllPages && p != page) continue;
            auto r = pageRecord(sub, ctrl, p);
            records.insert(records.end(), r.begin(), r.end());
        }
        return records;
    });
}

// Settings pages by page code: 0 the settings record, the others blank
// records of their size (3: 264, 4: 8 + 152 per host port, 5 and 7: 8 + 144
// per item, 6: 56).
size_t settingsPageSize(const SimControllerModel& ctrl, uint8_t page) {
    switch (page) {
        case 0: return kSimControllerSettings.size;
        case 3: return 264;
        case 4: return 8 + 152 * ctrl.object.number("hostPorts");
        case 5:
        case 7: return 8 + 144 * ctrl.object.number("pageItems");
        case 6: return 56;
        default: return 0;
    }
}

SimReply controllerSettings(SimulatedSubsystem& sub, const SimCommand& c) {
    const uint8_t page = c.block[8];
    if (settingsPageSize(sub.controllers().front(), page) == 0 && page != 0) return SimReply::fail(kFwInvalidParameter);
    return controllerPages(sub, c, [&](const SimControllerModel& ctrl) {
        SimRecord record = ctrl.object.record(kSimControllerSettings);
        record.bytes().resize(settingsPageSize(ctrl, page));
        std::vector<uint8_t> r = record.bytes();
        putLe(r, 0, page, 2);
        putLe(r, 2, r.size() - 4, 2);
        return r;
    });
}

// A settings write: tagged records from byte 64; page 0 records replace the
// controller's settings record.
SimReply setControllerSettings(SimulatedSubsystem& sub, const SimCommand& c) {
    const auto& d = c.dataOut;
    for (size_t at = 64; at + 6 <= d.size();) {
        const size_t length = getLe(d, at + 2, 2);
        if (at + 4 + length > d.size()) return SimReply::fail(kFwInvalidParameter);
        if (getLe(d, at, 2) == 0) {
            const uint16_t id = static_cast<uint16_t>(getLe(d, at + 4, 2));
            auto ctrl = std::find_if(sub.controllers().begin(), sub.controllers().end(),
                                     [&](const SimControllerModel& m) { return m.id() == id; });
            if (ctrl == sub.controllers().end()) return SimReply::fail(kFwInvalidParameter);
            ctrl->object.record(kSimControllerSettings).patch(0, std::span(d).subspan(at, 4 + length));
        }
        at += 4 + length;
    }
    return {};
}

// 576 bytes: header, then the 512-byte record.
SimReply subsystemInfo(SimulatedSubsystem& sub, const SimCommand&) {
    SimRecord record(kSimSubsystemInfo);
    record.setText("model", sub.model().modelText.substr(0, 24));
    record.patch(kSimSubsystemInfo.find("wwn")->offset, sub.model().wwn);
    std::vector<uint8_t> bytes = record.bytes();
    applyPatches(bytes, sub.model().patches, kSubsystemInfoPage);
    bytes.resize(kSimSubsystemInfo.size);
    return SimReply::withHeader(std::move(bytes));
}

}  // namespace

void addControllerHandlers(SimHandlerTable& table) {
    table.add(0x0301, controllerInfo);
    table.add(0x0302, controllerSettings);
    table.add(0x0315, controllerSettings);
    table.add(0x0303, setControllerSettings);
    table.add(0x0304, subsystemInfo);
}

}  // namespace testing_support
