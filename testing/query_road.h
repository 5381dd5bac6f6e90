// The query and settings calls' road to simulated subsystems, for tests and
// benchmarks: the in-band transport started on the process's device
// registry (on a manual clock), a request pool of communication lines, and
// the firmware senders as the communication layer runs them (signature,
// command table look-up, time-out cap, one request of group 0). The cached
// controller limits come from each subsystem's model (cachesFor).
//
// One road at a time per process; it installs itself on construction and
// puts the storage client's road back when it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/time/clock.h"
#include "storage/api/client_road.h"
#include "storage/transport/comm_line.h"
#include "storage/transport/request_pool.h"
#include "testing/simulator/simulated_subsystem.h"

namespace testing_support {

// The feature bits and firmware capabilities of a controller of MODEL.
struct ControllerCaches {
    FeatureBits features{};
    FirmwareCapabilities capabilities{};
};
ControllerCaches cachesFor(const SimSubsystemModel& model);

// What the road handed to the communication layer.
struct RoadFirmwareSend {
    uint64_t device = 0;
    uint32_t session = 0;
    uint8_t direction = 0;
    uint32_t timeout = 0;
    FirmwareCommandBlock block{};
    uint32_t length = 0;
};
struct RoadGroupSend {
    uint64_t device = 0;
    uint32_t session = 0;
    uint8_t group = 0;
    uint8_t variant = 0;
    uint8_t direction = 0;
    uint32_t timeout = 0;
    std::vector<uint8_t> command;
    uint32_t dataLength = 0;
};

class SimulatedClientRoad {
public:
    // Attaches MODELS (subsystem n, from 1, is models[n - 1]) and starts the road.
    explicit SimulatedClientRoad(std::vector<SimSubsystemModel> models = {SimSubsystemModel{}});
    ~SimulatedClientRoad();
    SimulatedClientRoad(const SimulatedClientRoad&) = delete;
    SimulatedClientRoad& operator=(const SimulatedClientRoad&) = delete;

    // The device id of controller CONTROLLER of subsystem SUBSYSTEM (from 1).
    static uint64_t device(uint16_t subsystem = 1, uint16_t controller = 0);
    SimulatedSubsystem& subsystem(uint16_t number = 1) { return *subsystems_.at(number - 1); }
    ControllerCaches& caches(uint16_t number = 1) { return caches_.at(number - 1); }

    // Without a client every call gives 0x1001.
    void setClientPresent(bool present) { clientPresent_ = present; }
    // The client's error handler (null, the default, turns logging off).
    void setLogger(ErrorHandler* logger) { logger_ = logger; }
    // The result of every group request (they are recorded, not sent).
    void setGroupResult(uint32_t code) { groupResult_ = code; }

    const std::vector<RoadFirmwareSend>& firmwareSends() const { return firmwareSends_; }
    const std::vector<RoadGroupSend>& groupSends() const { return groupSends_; }
    size_t cacheReads() const { return cacheReads_; }
    void clear();

private:
    static uint32_t checkClient();
    static ErrorHandler* logger();
    static uint32_t getFbFc(uint64_t device, uint32_t session, FeatureBits* fb, FirmwareCapabilities* fc);
    static uint32_t sendFirmware(uint64_t device, uint32_t session, uint8_t direction, uint32_t timeout,
                                 FirmwareCommandBlock* block, void* data, uint32_t length);
    static uint32_t sendGroup(uint64_t device, uint32_t session, uint8_t group, uint8_t variant, uint8_t direction,
                              uint32_t timeout, void* command, void* data, uint32_t commandLength,
                              uint32_t dataLength);
    static bool viaUsbBridge(uint64_t device);
    // The subsystem index of DEVICE, or -1.
    int index(uint64_t device) const;

    platform::ManualClock clock_;
    std::vector<std::shared_ptr<SimulatedSubsystem>> subsystems_;
    std::vector<ControllerCaches> caches_;
    std::vector<tidecore::IbHandle*> handles_;
    tidecore::ResourcePool* pool_ = nullptr;
    tidecore::ClientRoad road_;
    bool clientPresent_ = true;
    ErrorHandler* logger_ = nullptr;
    uint32_t groupResult_ = 0;
    std::vector<RoadFirmwareSend> firmwareSends_;
    std::vector<RoadGroupSend> groupSends_;
    size_t cacheReads_ = 0;
};

}  // namespace testing_support
