/*
 * Keeps the process's table of open connections and turns a method call into two pass-through
 * commands to a bridge. An entry from matchingEntries goes to serviceOpen, whose handle the
 * connection calls take; the caller writes its input through the span from connectMapMemory, and
 * connectCallMethod sends that region, runs the method and copies the reply into the same buffer.
 * The mutex guards the table and the handle counter, not the buffers, so users of one connection
 * must order their own accesses.
 */
#include "platform/pcibridge/pci_bridge_driver.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/devices/device_registry.h"
#include "platform/endian_fields.h"

namespace platform::pcibridge {
namespace {

namespace dev = platform::devices;

// A bridge's entry id: its registry target's id in the entry id range.
constexpr uint64_t kEntryBase = 0x100000000ull;
constexpr uint32_t kMethodTimeoutSeconds = 60;

struct Connection {
    uint64_t entry = 0;
    uint64_t token = 0;
    // Must keep its size for the connection's whole life: connectMapMemory hands out a span over
    // this storage, which a reallocation would leave dangling.
    std::vector<uint8_t> gas = std::vector<uint8_t>(kGasSize, 0);
};

struct Connections {
    std::mutex mutex;
    // Shared ownership lets a method call that is still running keep its connection alive after
    // serviceClose has erased it here.
    std::map<uint32_t, std::shared_ptr<Connection>> open;
    uint32_t next = 0x1001;
};

Connections& connections() {
    static Connections c;
    return c;
}

std::shared_ptr<Connection> connectionOf(uint32_t connection) {
    auto& c = connections();
    std::lock_guard lock(c.mutex);
    auto it = c.open.find(connection);
    return it == c.open.end() ? nullptr : it->second;
}

// The bridge target behind ENTRY.
std::optional<dev::TargetInfo> bridgeOf(uint64_t entry) {
    // Checked before the subtraction below, which would wrap for a smaller value. Entry
    // 0x100000003 stands for target 3.
    if (entry <= kEntryBase) return std::nullopt;
    auto target = dev::DeviceRegistry::instance().target(entry - kEntryBase);
    if (!target || target->kind != dev::TargetKind::PciBridge || target->paths.empty()) return std::nullopt;
    return target;
}

// A token that no other connection of this or another process holds.
uint64_t newToken() {
    uint64_t token = 0;
    // If the random source fails, the token is built from the process id (high half) and a counter
    // (low half): process 5 gets 0x500000001 first.
    if (::getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token)) {
        static std::atomic<uint64_t> counter{0};
        token = uint64_t{static_cast<uint32_t>(::getpid())} << 32 | ++counter;
    }
    return token;
}

// For failed exchanges only; callers have already ruled out Good.
uint32_t statusCode(dev::TaskStatus status) {
    return status == dev::TaskStatus::DeviceGone ? kIOReturnNoDevice : kIOReturnIOError;
}

}  // namespace

std::vector<uint64_t> matchingEntries(const std::string& service) {
    std::vector<uint64_t> out;
    if (service != kServiceName) return out;
    for (const auto& t : dev::DeviceRegistry::instance().targets())
        if (t.kind == dev::TargetKind::PciBridge && !t.paths.empty()) out.push_back(kEntryBase + t.targetId);
    return out;
}

std::string entryName(uint64_t entry) {
    auto bridge = bridgeOf(entry);
    return bridge ? bridge->serial : std::string();
}

uint32_t serviceOpen(uint64_t entry, uint32_t* connection) {
    if (!connection || !bridgeOf(entry)) return kIOReturnNotFound;
    auto opened = std::make_shared<Connection>();
    opened->entry = entry;
    opened->token = newToken();
    auto& c = connections();
    std::lock_guard lock(c.mutex);
    *connection = c.next++;
    c.open[*connection] = std::move(opened);
    return kIOReturnSuccess;
}

void serviceClose(uint32_t connection) {
    auto& c = connections();
    std::lock_guard lock(c.mutex);
    c.open.erase(connection);
}

uint32_t connectMapMemory(uint32_t connection, std::span<uint8_t>* gas) {
    auto c = connectionOf(connection);
    if (!c || !gas) return kIOReturnNotOpen;
    *gas = c->gas;
    return kIOReturnSuccess;
}

uint32_t connectUnmapMemory(uint32_t connection) {
    return connectionOf(connection) ? kIOReturnSuccess : kIOReturnNotOpen;
}

uint32_t connectCallMethod(uint32_t connection, uint64_t selector, MethodOutput* out) {
    auto c = connectionOf(connection);
    if (!c || !out) return kIOReturnNotOpen;
    *out = {};
    // Cleared before anything can fail, so a call that fails from here on leaves zeros and not the
    // previous output.
    auto bridge = bridgeOf(c->entry);
    if (!bridge) return kIOReturnNoDevice;
    auto& registry = dev::DeviceRegistry::instance();
    const uint64_t path = bridge->paths.front().pathId;

    // First command: hands the input region to the bridge under this connection's token. The run
    // command below carries the same token, which is how the bridge pairs the two.
    std::array<uint8_t, kBridgeCdbSize> load{};
    load[0] = kBridgeLoadInput;
    writeLe(load.data(), 8, c->token, 8);
    dev::PassThroughRequest sendInput{load, dev::DataDirection::ToDevice,
                                      std::span(c->gas).first(kBridgeInputSize), {}, kMethodTimeoutSeconds};
    auto sent = registry.passThrough(bridge->targetId, path, sendInput);
    if (sent.status != dev::TaskStatus::Good) return statusCode(sent.status);

    std::array<uint8_t, kBridgeCdbSize> run{};
    run[0] = kBridgeRunMethod;
    writeLe(run.data(), 8, c->token, 8);
    writeLe(run.data(), 16, selector, 8);
    std::vector<uint8_t> reply(kBridgeReplySize, 0);
    dev::PassThroughRequest call{run, dev::DataDirection::FromDevice, reply, {}, kMethodTimeoutSeconds};
    auto ran = registry.passThrough(bridge->targetId, path, call);
    if (ran.status != dev::TaskStatus::Good) return statusCode(ran.status);
    // A short reply is refused before any of it is decoded, so neither the output nor the mapped
    // memory takes partial data.
    if (ran.transferred != kBridgeReplySize) return kIOReturnIOError;

    out->data = readLe(reply.data(), 8, 8);
    std::memcpy(out->status, reply.data() + 16, sizeof out->status);
    // The text comes from the device and may fill all 64 bytes; the last one is given up so that
    // it always ends.
    out->status[sizeof out->status - 1] = '\0';
    // The rest of the reply, 0x40C bytes, lands at 0x400 to 0x80B; the input region below it stays
    // as the caller wrote it.
    std::copy(reply.begin() + 80, reply.end(), c->gas.begin() + kBridgeReturnedFrom);
    // The method's own return code, so a non-zero result can come from the method as well as from
    // the failures above.
    return static_cast<uint32_t>(readLe(reply.data(), 0, 4));
}

uint64_t connectionEntry(uint32_t connection) {
    auto c = connectionOf(connection);
    return c ? c->entry : 0;
}

}  // namespace platform::pcibridge
