// The PCIe bridge driver's user client, the MRPC commands of the switch and
// the list of bridge nodes.
#include "storage/api/pci_bridge_framework.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/pcibridge/pci_bridge_driver.h"
#include "storage/api/storage_client_state.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/pci_bridge.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

namespace pb = platform::pcibridge;

std::mutex gInstanceMutex;
std::unique_ptr<PCIBridgeFramework> gInstance;

// One MRPC exchange at a time on a connection: its GAS view and its input
// waiting in the switch are the connection's, so two threads' commands on
// the same connection would run on each other's inputs and read each
// other's outputs.
std::shared_ptr<std::mutex> exchangeLockOf(uint32_t connection) {
    static std::mutex mutex;
    static std::map<uint32_t, std::weak_ptr<std::mutex>> locks;
    std::lock_guard lock(mutex);
    std::erase_if(locks, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = locks[connection];
    auto held = slot.lock();
    if (!held) slot = held = std::make_shared<std::mutex>();
    return held;
}

uint32_t le32(const uint8_t* at) {
    uint32_t v = 0;
    std::memcpy(&v, at, sizeof v);
    return v;
}

const char* titleOf(uint64_t selector) {
    switch (selector) {
        case kMrpcDieTemp: return "---- DieTempMonitor Command----";
        case kMrpcFirmwareDownload: return "---- FirmwareDownload Command----";
        case kMrpcPartInfo: return "---- GetPartInfo Command----";
        case kMrpcPartInfoDetail: return "---- GetPartInfoDetail Command----";
        case kMrpcDeviceInfo: return "---- DeviceInfoGet Command----";
        default: return "---- Default Command----";
    }
}

nlohmann::json failure(const std::string& why) { return {{"status", 1}, {"description", why}, {"data", nlohmann::json::object()}}; }

// The reply members of SELECTOR from the MRPC output.
nlohmann::json membersOf(uint64_t selector, const nlohmann::json& input, const uint8_t* out) {
    nlohmann::json d = nlohmann::json::object();
    switch (selector) {
        case kMrpcDieTemp: d["temp"] = static_cast<int32_t>(le32(out)) / 100; break;
        case kMrpcFirmwareDownload: d["dlstatus"] = out[0]; break;
        case kMrpcPartInfo:
            d["cfg"] = out[0];
            d["img"] = out[1];
            d["Success"] = true;
            break;
        case kMrpcPartInfoDetail:
            d["part_id"] = input.is_object() ? input.value("part_id", 0) : 0;
            d["version"] = le32(out);
            d["crc"] = le32(out + 4);
            break;
        case kMrpcDeviceInfo: {
            const uint32_t v = le32(out + 4);
            d["image_phase"] = out[0];
            d["revision_info"] = out[1];
            d["chip_id"] = out[2] | out[3] << 8;
            char text[32];
            if (v == 0) std::snprintf(text, sizeof text, "0.00.00.00");
            else std::snprintf(text, sizeof text, "%x.%02x.%02x.%02x", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
            d["fw_version"] = text;
            d["success"] = "success";
            break;
        }
        default: break;
    }
    return d;
}

// The MRPC input of SELECTOR from the caller's dictionary.
std::vector<uint8_t> inputOf(uint64_t selector, const nlohmann::json& data) {
    std::vector<uint8_t> in(8, 0);
    if (selector == kMrpcPartInfoDetail && data.is_object()) in[0] = static_cast<uint8_t>(data.value("part_id", 0));
    if (selector == kMrpcPartInfo) in[0] = 0xFF;  // the active partitions
    if (selector == kMrpcFirmwareDownload) in[0] = 1;  // the download status
    return in;
}

nlohmann::json sendOn(uint32_t connection, uint64_t selector, const nlohmann::json& data) {
    pi2_logInfoMsg("%s", titleOf(selector));
    const auto input = inputOf(selector, data);
    uint8_t output[kMrpcPayload] = {};
    uint32_t returned = 0;
    std::string why;
    if (!PCIBridgeFramework::runMrpc(connection, selector, input.data(), input.size(), output, returned, why))
        return failure(why);
    return {{"status", 0}, {"description", "Success"}, {"data", membersOf(selector, data, output)}};
}

}  // namespace

void PCIBridgeFramework::initialize() {
    std::lock_guard lock(gInstanceMutex);
    if (!gInstance) gInstance = std::make_unique<PCIBridgeFramework>();
}

PCIBridgeFramework& PCIBridgeFramework::sharedClient() {
    initialize();
    std::lock_guard lock(gInstanceMutex);
    return *gInstance;
}

void PCIBridgeFramework::clear() {
    std::lock_guard lock(gInstanceMutex);
    if (gInstance && gInstance->io_connection) pb::serviceClose(gInstance->io_connection);
    gInstance.reset();
}

std::string PCIBridgeFramework::openPCIBridgeDextUserClient() {
    std::lock_guard lock(mutex_);
    if (io_object && io_connection) return "User client is already connected";
    const auto entries = pb::matchingEntries();
    if (entries.empty()) return "Driver Extension is not running";
    io_object = entries.front();
    uint32_t connection = 0;
    if (uint32_t rc = pb::serviceOpen(io_object, &connection)) {
        io_object = 0;
        char text[64];
        std::snprintf(text, sizeof text, "Failed to open user client connection, error:%u.", rc);
        return text;
    }
    io_connection = connection;
    return "Connection to user client succeeded";
}

bool PCIBridgeFramework::runMrpc(uint32_t connection, uint64_t selector, const uint8_t* input, size_t inputLength,
                                 uint8_t* output, uint32_t& returned, std::string& why) {
    const auto exchange = exchangeLockOf(connection);
    std::lock_guard exclusive(*exchange);
    std::span<uint8_t> gas;
    if (uint32_t rc = pb::connectMapMemory(connection, &gas); rc || gas.size() < kMrpcRegion) {
        char text[64];
        std::snprintf(text, sizeof text, "Failed to mapped GAS: 0x%x", rc);
        pi2_logInfoMsg("%s", text);
        why = text;
        return false;
    }
    std::memset(gas.data() + kMrpcInput, 0, kMrpcPayload);
    std::memcpy(gas.data() + kMrpcInput, input, std::min(inputLength, kMrpcPayload));
    pb::MethodOutput out;
    const uint32_t rc = pb::connectCallMethod(connection, selector == kMrpcPartInfoDetail ? kMrpcPartInfo : selector, &out);
    bool ok = rc == pb::kIOReturnSuccess;
    if (ok) {
        out.status[sizeof out.status - 1] = '\0';
        pi2_logInfoMsg("Successfully received data from driverkit:\n");
        pi2_logInfoMsg("  data: 0x%llx\n", static_cast<unsigned long long>(out.data));
        pi2_logInfoMsg("  status: %s\n", out.status);
        ok = le32(gas.data() + kMrpcStatus) == kMrpcStatusDone;
        returned = le32(gas.data() + kMrpcReturn);
        std::memcpy(output, gas.data() + kMrpcOutput, kMrpcPayload);
        if (!ok) why = "MRPC command did not complete";
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "Driver method failed: 0x%x", rc);
        why = text;
    }
    pb::connectUnmapMemory(connection);
    return ok;
}

nlohmann::json PCIBridgeFramework::send_mrpc_cmd(uint64_t selector, const nlohmann::json& data) {
    try {
        uint32_t connection = 0;
        {
            std::lock_guard lock(mutex_);
            connection = io_connection;
        }
        if (!connection) return failure("Cannot send user app command since user client is not connected.");
        return sendOn(connection, selector, data);
    } catch (const std::exception& e) {
        return failure(e.what());
    }
}

nlohmann::json PCIBridgeFramework::send_mrpc_cmd(uint64_t selector, const nlohmann::json& data, uint64_t ioreg_node) {
    try {
        uint32_t connection = 0;
        if (pb::serviceOpen(ioreg_node, &connection))
            return failure("Cannot send user app command since user client is not connected.");
        nlohmann::json reply = sendOn(connection, selector, data);
        pb::serviceClose(connection);
        return reply;
    } catch (const std::exception& e) {
        return failure(e.what());
    }
}

}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t pci_bridge_list(PciBridgeList* list, uint32_t capacity) {
    return cBoundary([&]() -> uint32_t {
        if (!list || capacity == 0) return I2_RC_INVALID_PARAMETER;
        const auto entries = platform::pcibridge::matchingEntries();
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(entries.size(), capacity));
        PciBridgeData* nodes = list->pgd;  // the caller's room runs past the declared one
        std::memset(nodes, 0, sizeof(PciBridgeData) * count);
        for (uint32_t dev = 0; dev < count; ++dev) {
            PciBridgeData& d = nodes[dev];
            std::snprintf(d.u8Node_id, sizeof d.u8Node_id, "0x%" PRIx64, entries[dev]);
            std::snprintf(d.u8Node_name, sizeof d.u8Node_name, "%s", platform::pcibridge::entryName(entries[dev]).c_str());
            const auto reply = PCIBridgeFramework::sharedClient().send_mrpc_cmd(kMrpcDieTemp, {}, entries[dev]);
            const auto& data = reply["data"];
            d.s32Temperature = reply["status"] == 0 && data.contains("temp") ? data["temp"].get<int32_t>() : -1;
            pi2_logInfoMsg("quillon: ppci_bridage_data_list->pgd[%u].u8Node_id = %s", dev, d.u8Node_id);
            pi2_logInfoMsg("quillon: ppci_bridage_data_list->pgd[%u].u8Node_name = %s", dev, d.u8Node_name);
            pi2_logInfoMsg("quillon: ppci_bridage_data_list->pgd[%u].s32Temperature = %d", dev, d.s32Temperature);
        }
        list->u32Count = count;
        return I2_RC_NO_ERROR;
    });
}

}  // extern "C"
