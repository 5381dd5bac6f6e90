// Controller information (0x0301, pages 0 to 2) and subsystem information (0x0304).
#include "storage/transport/controller_cache_fill.h"
#include "testing/simulator/sim_handlers.h"

namespace testing_support {
namespace {

// Whole record sizes, the 4-byte tag {u16 page, u16 length} included.
size_t pageRecordSize(int page) {
    switch (page) {
        case 0: return 1048;
        case 1: return 144;
        case 2: return 400;
        default: return 0;
    }
}
constexpr size_t kProductIdOffset = 304;  // page 0, from the tag
constexpr uint8_t kAllPages = 0xFF;

// The controller's kind and caches, laid out by the library's field table.
void putTraits(std::vector<uint8_t>& record, const SimControllerModel& ctrl, size_t controllers, int page) {
    using tidecore::CacheRecord;
    auto put = [&](const tidecore::ControllerInfoField& f, uint64_t value) {
        if (f.page == page) putLe(record, f.offset, value, f.width);
    };
    put(tidecore::kCtrlInfoType, ctrl.traits.type);
    put(tidecore::kCtrlInfoMode, ctrl.traits.mode);
    FirmwareCapabilities caps = ctrl.traits.capabilities;
    if (caps.fc_u8NumControllers == 0) caps.fc_u8NumControllers = static_cast<uint8_t>(controllers);
    size_t count = 0;
    const tidecore::CacheFieldRow* rows = tidecore::cacheFieldRows(&count);
    for (size_t i = 0; i < count; ++i) {
        const void* from = rows[i].to == CacheRecord::FeatureBits ? static_cast<const void*>(&ctrl.traits.features)
                                                                 : static_cast<const void*>(&caps);
        uint64_t value = 0;
        std::memcpy(&value, static_cast<const uint8_t*>(from) + rows[i].at, rows[i].from.width);
        put(rows[i].from, value);
    }
}

std::vector<uint8_t> pageRecord(const SimControllerModel& ctrl, size_t controllers, int page) {
    size_t size = pageRecordSize(page);
    std::vector<uint8_t> record(size, 0);
    putLe(record, 0, static_cast<uint64_t>(page), 2);
    putLe(record, 2, size - 4, 2);
    putLe(record, 4, ctrl.id, 2);
    if (page == 0) putLe(record, kProductIdOffset, ctrl.productId, 2);
    putTraits(record, ctrl, controllers, page);
    applyPatches(record, ctrl.patches, page);
    record.resize(size);  // patches never grow a record
    return record;
}

SimReply controllerInfo(SimulatedSubsystem& sub, const SimCommand& c) {
    const uint16_t start = c.be16(6);
    const uint8_t page = c.block[8];
    const size_t count = c.block[14] ? c.block[14] : 0xFF;
    if (page != kAllPages && pageRecordSize(page) == 0) return SimReply::fail(kFwInvalidParameter);
    size_t room = c.dataCapacity;
    if (uint16_t asked = c.be16(10); asked != 0 && asked < room) room = asked;

    std::vector<uint8_t> payload;
    size_t taken = 0;
    bool any = false;
    for (const auto& ctrl : sub.model().controllers) {
        if (ctrl.id < start) continue;
        any = true;
        if (taken == count) break;
        std::vector<uint8_t> records;
        for (int p = 0; p <= 2; ++p) {
            if (page != kAllPages && p != page) continue;
            auto r = pageRecord(ctrl, sub.model().controllers.size(), p);
            records.insert(records.end(), r.begin(), r.end());
        }
        if (64 + payload.size() + records.size() > room) break;  // whole controllers only
        payload.insert(payload.end(), records.begin(), records.end());
        ++taken;
    }
    if (!any) return SimReply::fail(kFwInvalidParameter);
    return SimReply::withHeader(std::move(payload));
}

// 576 bytes: header, then the 512-byte record (model text at 24, WWN at 120).
SimReply subsystemInfo(SimulatedSubsystem& sub, const SimCommand&) {
    std::vector<uint8_t> record(512, 0);
    putText(record, 24, sub.model().modelText, 24);
    std::copy(sub.model().wwn.begin(), sub.model().wwn.end(), record.begin() + 120);
    applyPatches(record, sub.model().patches, kSubsystemInfoPage);
    record.resize(512);
    return SimReply::withHeader(std::move(record));
}

}  // namespace

void addControllerHandlers(SimHandlerTable& table) {
    table[0x0301] = controllerInfo;
    table[0x0304] = subsystemInfo;
}

}  // namespace testing_support
