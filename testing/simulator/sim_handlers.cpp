/*
 * Builds the table that leads from a command's key to its handler, and holds the helpers with
 * which handlers size and shape their replies. defaultHandlerTable() lets every family add its
 * handlers to one fresh table, and find() later looks one up.
 */
#include "testing/simulator/sim_handlers.h"

#include <stdexcept>
#include <string>

namespace testing_support {
namespace {

using Family = void (*)(SimHandlerTable&);

// Every handler family of the simulator; add a row for a new family.
constexpr Family kHandlerFamilies[] = {
    addLockHandlers,     addControllerHandlers, addDriveHandlers,      addArrayHandlers,
    addConfigHandlers,   addActivityHandlers,   addEventHandlers,      addEnclosureHandlers,
    addPortHandlers,     addStatisticsHandlers, addSettingsHandlers,   addFlashHandlers,
    addPingHandlers,     addPassThruHandlers,   addWebApiHandlers,     addUsbBridgeHandlers,
    addDriveFirmwareHandlers,
};

}  // namespace

void SimHandlerTable::add(uint32_t key, SimHandler handler) {
    // emplace() leaves an existing entry alone, so two families claiming one key fail at once;
    // replace() is the way to override a handler.
    if (!handlers_.emplace(key, std::move(handler)).second) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%04X", key);
        throw std::logic_error(std::string("a handler for ") + text + " is registered already");
    }
}

void SimHandlerTable::replace(uint32_t key, SimHandler handler) { handlers_[key] = std::move(handler); }

const SimHandler* SimHandlerTable::find(uint32_t key) const {
    auto it = handlers_.find(key);
    return it == handlers_.end() ? nullptr : &it->second;
}

SimHandlerTable defaultHandlerTable() {
    SimHandlerTable table;
    for (Family add : kHandlerFamilies) add(table);
    return table;
}

void applyPatches(std::vector<uint8_t>& record, const std::vector<SimPatch>& patches, int page) {
    for (const auto& p : patches) {
        if (p.page != page) continue;
        // A patch may reach past the end of the record, and the gap is filled with zeros.
        if (record.size() < p.offset + p.bytes.size()) record.resize(p.offset + p.bytes.size());
        std::copy(p.bytes.begin(), p.bytes.end(), record.begin() + static_cast<long>(p.offset));
    }
}

size_t replyRoom(const SimCommand& c) {
    size_t r = c.dataCapacity;
    // An asked length of 0 sets no limit: a buffer of 4096 with 512 asked gives 512, with 0 asked
    // 4096.
    if (uint16_t asked = c.be16(10); asked != 0 && asked < r) r = asked;
    return r;
}

size_t replyCount(const SimCommand& c) { return c.block[14] ? c.block[14] : SIZE_MAX; }

std::vector<uint8_t> taggedRecord(const SimRecord& record, int page) {
    std::vector<uint8_t> r = record.bytes();
    r.resize(record.layout().size);  // patches never grow a page
    putLe(r, 0, static_cast<uint64_t>(page), 2);
    // The length leaves out the four tag bytes, so a 512-byte page says 508.
    putLe(r, 2, r.size() - 4, 2);
    return r;
}

}  // namespace testing_support
