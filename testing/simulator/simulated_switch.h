// A simulated PCIe switch behind the PCIe bridge driver: its global address
// space with the MRPC region (input 0x000, output 0x400, command 0x800,
// status 0x804, return value 0x808), the die temperature, the device
// information, two image and two configuration partitions and the firmware
// download that writes the inactive one.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pcibridge/pci_bridge_driver.h"

namespace testing_support {

class SimulatedSwitch : public platform::pcibridge::BridgeDriver {
public:
    struct Partition {
        std::vector<uint8_t> image;
        uint32_t version = 0;
        uint32_t crc = 0;
    };

    explicit SimulatedSwitch(std::string name = "PCIBridge@0") : name_(std::move(name)) {}

    std::string name() const override { return name_; }
    std::span<uint8_t> gas() override { return gas_; }
    uint32_t callMethod(uint64_t selector, platform::pcibridge::MethodOutput& out) override;

    // Attaches to / detaches from the driver registry.
    uint64_t attach();
    void detach();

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
    void run(uint16_t command);
    void download(const uint8_t* in, uint8_t* out);

    std::string name_;
    std::vector<uint8_t> gas_ = std::vector<uint8_t>(0x1000, 0);
    std::vector<uint8_t> incoming_;
    uint64_t entry_ = 0;
};

// A generation 4/5 switch image file of SIZE bytes (at least the 628-byte
// header): "MSCC_MD " with HEADER_VERSION, TYPE, the CRC-32 of the bytes
// behind the header and SECURE at 600.
std::vector<uint8_t> buildSwitchImage(size_t size, uint32_t headerVersion = 0x04000001, uint32_t type = 2,
                                      bool secure = false);

}  // namespace testing_support
