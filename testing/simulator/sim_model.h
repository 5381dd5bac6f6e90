// The model of a simulated storage subsystem: what it is, what it holds, and
// how it starts. Read from JSON (a model file) or built in code by tests.
//
// Model file: {"subsystems": [ {...}, ... ]} or one subsystem object, with
// the keys "kind" ("subsystem" or "hba"), "vendor", "product", "revision",
// "model", "serial", "wwn" (16 hex digits), "chain", "pathsPerController",
// "usbBridge", "peripheralType" (of its SCSI device, a number), "usbVendorName"
// and "usbProductName" (the USB device it is attached through), "deviceTime", "configLock" (false: no configuration lock),
// "controllers", "storage" (sim_storage_model.h) and "das" (what it shows the
// host as direct-attached storage, sim_das_model.h). A controller is an
// object of the fields of its information pages and settings page
// (layouts_controller.cpp) by name, and "patches": [{"page": n, "offset": n,
// "hex": "0a0b..."}]. Any other key is refused, with the file, the record and
// the field in the message.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/devices/device_registry.h"
#include "testing/simulator/sim_das_model.h"
#include "testing/simulator/sim_storage_model.h"

namespace testing_support {

// Bytes to lay over a reply record: page 0-2 of the controller information,
// or kSubsystemInfoPage for the subsystem information record.
struct SimPatch {
    int page = 0;
    size_t offset = 0;  // from the record's first byte (the tag, for pages)
    std::vector<uint8_t> bytes;
};
inline constexpr int kSubsystemInfoPage = 0x0304;

// A controller: its information pages 0 to 2 and its settings page 0, with
// the device's defaults (a type-1 single controller with room for 32
// logical drives, 16 arrays, spares 100 to 107, 64 drives, RAID 5, 6 and 60).
// The number of controllers on page 0 is the model's count unless given.
struct SimControllerModel {
    SimObject object;
    std::vector<SimPatch> patches;

    explicit SimControllerModel(uint16_t id = 0);
    uint16_t id() const { return object.id(); }
    void set(std::string_view field, const nlohmann::json& value) { object.set(field, value); }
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
    uint8_t peripheralType = 0x0C;  // storage array controller
    std::optional<platform::devices::UsbDevice> usbDevice;  // both names given, or none
    bool configLock = true;
    int64_t deviceTime = 1767225600;  // seconds since 1970 at start
    std::vector<SimControllerModel> controllers{SimControllerModel{}};
    std::vector<SimPatch> patches;     // subsystem information patches
    SimStorageModel storage = SimStorageModel::standard();  // key "storage"
    std::optional<SimDasModel> das;  // key "das": none shows no host tree
};

// Throws SimModelError naming the record and the field.
SimSubsystemModel parseSubsystemModel(const nlohmann::json& j);
std::vector<SimSubsystemModel> parseModelFile(const nlohmann::json& j);
// As parseModelFile, with the file's path at the front of every message.
std::vector<SimSubsystemModel> loadModelFile(const std::string& path);

}  // namespace testing_support
