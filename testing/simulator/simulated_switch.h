// A simulated PCIe switch behind the PCIe bridge driver: its global address
// space with the MRPC region (input 0x000, output 0x400, command 0x800,
// status 0x804, return value 0x808), the die temperature, the device
// information, two image and two configuration partitions and the firmware
// download that writes the inactive one.
//
// It is a target of a device registry (kind PciBridge, named by its serial,
// one path), the device service's like the simulated subsystems, and takes
// the bridge driver's two command blocks on that path (24 bytes, numbers
// little-endian): 0xC1 with a token at 8 keeps the 1,024 bytes sent as that
// token's MRPC input; 0xC2 with the token at 8 and the method's selector at
// 16 puts the token's input into the GAS, runs the method and gives back its
// return code (u32 at 0), its output (the data word at 8, a 64-byte status
// text at 16) and GAS 0x400-0x80B (at 80): 1,116 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/devices/device_registry.h"

namespace testing_support {

// A switch as a model file gives it ("pciBridges": [{"name": ...,
// "temperature": hundredths of a degree, "firmwareVersion": n, "chipId": n}]).
struct SimSwitchModel {
    std::string name = "PCIBridge@0";
    int32_t temperatureHundredths = 4250;
    uint32_t firmwareVersion = 0x04500712;  // generation 4
    uint16_t chipId = 0x4000;
};

// The switches of a model file's "pciBridges" (none without it); throws
// SimModelError on a field it does not know or cannot hold.
std::vector<SimSwitchModel> parseSwitchModels(const nlohmann::json& file);
std::vector<SimSwitchModel> loadSwitchModels(const std::string& path);

class SimulatedSwitch : public platform::devices::DeviceBackend, public std::enable_shared_from_this<SimulatedSwitch> {
public:
    struct Partition {
        std::vector<uint8_t> image;
        uint32_t version = 0;
        uint32_t crc = 0;
    };

    explicit SimulatedSwitch(std::string name = "PCIBridge@0");
    explicit SimulatedSwitch(const SimSwitchModel& model);
    ~SimulatedSwitch() override;

    const std::string& name() const { return name_; }

    // Publishes the switch in REGISTRY (a switch that no shared pointer
    // holds must outlive its attachment); returns its target id there. detach() withdraws it.
    uint64_t attach(platform::devices::DeviceRegistry& registry = platform::devices::DeviceRegistry::instance());
    void detach();
    bool attached() const;

    platform::devices::PassThroughResult passThrough(uint64_t targetId, uint64_t pathId,
                                                     const platform::devices::PassThroughRequest& request) override;

    // State, for tests (between commands).
    int32_t temperatureHundredths = 4250;
    uint32_t firmwareVersion = 0x04500712;  // generation 4
    uint16_t chipId = 0x4000;
    std::array<Partition, 2> images{}, configs{};
    uint8_t activeImage = 0, activeConfig = 0;
    uint32_t dlStatus = 0;  // kDlReady
    std::vector<uint32_t> pieceOffsets;  // every download piece's offset
    std::vector<uint16_t> commands;      // every MRPC command id run
    bool refuseMethod = false;           // the driver's method fails
    std::function<void()> onPiece;       // runs as each download piece arrives

private:
    uint32_t callMethod(uint64_t selector, uint8_t* reply);
    void run(uint16_t command);
    void download(const uint8_t* in, uint8_t* out);

    std::string name_;
    std::vector<uint8_t> gas_ = std::vector<uint8_t>(0x1000, 0);
    std::vector<uint8_t> incoming_;

    mutable std::mutex mutex_;  // one command at a time; the registry's fields below too
    platform::devices::DeviceRegistry* registry_ = nullptr;
    uint64_t target_ = 0;
    std::map<uint64_t, std::vector<uint8_t>> inputs_;  // by token, until its method runs
    std::deque<uint64_t> inputOrder_;                  // the oldest first, when too many wait
};

// A generation 4/5 switch image file of SIZE bytes (at least the 628-byte
// header): "MSCC_MD " with HEADER_VERSION, TYPE, the CRC-32 of the bytes
// behind the header and SECURE at 600.
std::vector<uint8_t> buildSwitchImage(size_t size, uint32_t headerVersion = 0x04000001, uint32_t type = 2,
                                      bool secure = false);

}  // namespace testing_support
