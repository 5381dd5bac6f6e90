#include "platform/pcibridge/pci_bridge_driver.h"

#include <map>
#include <mutex>

namespace platform::pcibridge {
namespace {

struct Entry {
    std::string service;
    std::shared_ptr<BridgeDriver> driver;
};

struct Registry {
    std::mutex mutex;
    std::map<uint64_t, Entry> entries;
    std::map<uint32_t, uint64_t> connections;
    uint64_t nextEntry = 0x100000001ull;
    uint32_t nextConnection = 0x1001;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::shared_ptr<BridgeDriver> driverOf(Registry& r, uint32_t connection) {
    auto c = r.connections.find(connection);
    if (c == r.connections.end()) return nullptr;
    auto e = r.entries.find(c->second);
    return e == r.entries.end() ? nullptr : e->second.driver;
}

}  // namespace

uint64_t attachBridge(std::shared_ptr<BridgeDriver> driver, const std::string& service) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    const uint64_t id = r.nextEntry++;
    r.entries[id] = {service, std::move(driver)};
    return id;
}

void detachBridge(uint64_t entry) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.entries.erase(entry);
}

std::vector<uint64_t> matchingEntries(const std::string& service) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<uint64_t> out;
    for (const auto& [id, e] : r.entries)
        if (e.service == service) out.push_back(id);
    return out;
}

std::string entryName(uint64_t entry) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto e = r.entries.find(entry);
    return e == r.entries.end() ? std::string() : e->second.driver->name();
}

uint32_t serviceOpen(uint64_t entry, uint32_t* connection) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (!connection || !r.entries.count(entry)) return kIOReturnNotFound;
    *connection = r.nextConnection++;
    r.connections[*connection] = entry;
    return kIOReturnSuccess;
}

void serviceClose(uint32_t connection) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.connections.erase(connection);
}

uint32_t connectMapMemory(uint32_t connection, std::span<uint8_t>* gas) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto driver = driverOf(r, connection);
    if (!driver || !gas) return kIOReturnNotOpen;
    *gas = driver->gas();
    return kIOReturnSuccess;
}

uint32_t connectUnmapMemory(uint32_t connection) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return driverOf(r, connection) ? kIOReturnSuccess : kIOReturnNotOpen;
}

uint32_t connectCallMethod(uint32_t connection, uint64_t selector, MethodOutput* out) {
    std::shared_ptr<BridgeDriver> driver;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        driver = driverOf(r, connection);
    }
    if (!driver || !out) return kIOReturnNotOpen;
    *out = {};
    return driver->callMethod(selector, *out);
}

uint64_t connectionEntry(uint32_t connection) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto c = r.connections.find(connection);
    return c == r.connections.end() ? 0 : c->second;
}

}  // namespace platform::pcibridge
