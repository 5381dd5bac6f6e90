// The model of a simulated storage subsystem: what it is, what it holds, and
// how it starts. Read from JSON (a model file) or built in code by tests.
//
// Model file: {"subsystems": [ {...}, ... ]} or one subsystem object, with
// the keys of SimSubsystemModel below ("wwn" as 16 hex digits, "patches" as
// {"page": n, "offset": n, "hex": "0a0b..."}). Unknown keys stay in `raw`
// for handler families that keep more of a device.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/devices/device_registry.h"
#include "testing/simulator/sim_storage_model.h"
#include "tidecore/controller_caches.h"

namespace testing_support {

// Bytes to lay over a reply record: page 0-2 of the controller information,
// or kSubsystemInfoPage for the subsystem information record.
struct SimPatch {
    int page = 0;
    size_t offset = 0;  // from the record's first byte (the tag, for pages)
    std::vector<uint8_t> bytes;
};
inline constexpr int kSubsystemInfoPage = 0x0304;

// What a controller reports of itself in its information pages: its kind
// and the feature bits and limits the library caches from them (laid into the
// pages by the library's own field table, controller_cache_fill.h).
struct SimControllerTraits {
    uint8_t type = 1;  // 1 to 5
    uint8_t mode = 0;  // 0 single, 1 active-active, 2 active-standby
    FeatureBits features{};
    FirmwareCapabilities capabilities{};  // fc_u8NumControllers 0: the model's controller count

    SimControllerTraits();
};

struct SimControllerModel {
    uint16_t id = 0;
    uint16_t productId = 0x43D3;
    std::vector<SimPatch> patches;
    SimControllerTraits traits{};
};

struct SimSubsystemModel {
    platform::devices::TargetKind kind = platform::devices::TargetKind::Subsystem;
    std::string vendor = "Corvane";
    std::string product = "Veltrix R8";
    std::string revision = "1.00";
    std::string modelText = "Veltrix R8";  // subsystem information record
    std::string serial = "SIM0000001";
    std::array<uint8_t, 8> wwn{0x20, 0x00, 0x00, 0x01, 0x55, 0x00, 0x00, 0x01};
    uint32_t chain = 0;            // host port the subsystem hangs on
    unsigned pathsPerController = 1;
    bool usbBridge = false;
    int64_t deviceTime = 1767225600;  // seconds since 1970 at start
    std::vector<SimControllerModel> controllers{SimControllerModel{}};
    std::vector<SimPatch> patches;     // subsystem information patches
    SimStorageModel storage = SimStorageModel::standard();  // key "storage"
    nlohmann::json raw = nlohmann::json::object();
};

// Throws std::invalid_argument with the offending key on a malformed model.
SimSubsystemModel parseSubsystemModel(const nlohmann::json& j);
std::vector<SimSubsystemModel> parseModelFile(const nlohmann::json& j);
std::vector<SimSubsystemModel> loadModelFile(const std::string& path);

}  // namespace testing_support
