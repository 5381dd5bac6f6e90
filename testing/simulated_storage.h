// The storage client started on simulated subsystems, for tests and
// benchmarks: the subsystems attached to the process's device registry, the
// transport on a manual clock (no real waits), i2_initialize with a maximum
// time-out high enough that every call's own time-out reaches the device,
// i2_discover, and the record of every subsystem cleared, so a test sees
// only its own commands. One per process at a time. Models of kind
// HostAdapter become host adapters, the others subsystems.
//
// Reached through the device service, the subsystems are devices of a
// device service of their own (on a socket in a temporary folder) and the
// process's registry reaches them through its socket, as another program
// reaches corvane-simd's; their serials must then differ.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/devices/device_registry.h"
#include "platform/time/clock.h"
#include "testing/simulator/simulated_subsystem.h"
#include "tidecore/error_handler.h"

namespace platform::devices {
class DeviceServiceClient;
}

namespace testing_support {

class DeviceService;
class TempDir;

class SimulatedStorage {
public:
    enum class Reach { InProcess, DeviceService };

    // Throws std::runtime_error when the client does not start or does not
    // find every subsystem.
    // CONTROLLERS: the paths the client keeps per subsystem (its default 4).
    explicit SimulatedStorage(std::vector<SimSubsystemModel> models = {SimSubsystemModel{}},
                              ErrorHandler* logger = nullptr, uint32_t controllers = 4, Reach reach = Reach::InProcess);
    ~SimulatedStorage();
    SimulatedStorage(const SimulatedStorage&) = delete;
    SimulatedStorage& operator=(const SimulatedStorage&) = delete;

    // Controller CONTROLLER of subsystem SUBSYSTEM (from 1), as discovered.
    static uint64_t device(uint16_t subsystem = 1, uint16_t controller = 0);
    // The simulated subsystem behind device(NUMBER).
    SimulatedSubsystem& subsystem(uint16_t number = 1) { return *bySlot_.at(number - 1); }
    // Host adapter INDEX (from 0), as discovered, and the model behind it.
    static uint64_t hostAdapterDevice(uint16_t index = 0);
    SimulatedSubsystem& hostAdapter(uint16_t index = 0) { return *byAdapter_.at(index); }

    // Ends the storage client early (every call then gives 0x1001).
    void finalize();

    // The device service the subsystems are reached through; none in process.
    DeviceService* service() { return service_.get(); }

private:
    void release();  // what the destructor does; also when the constructor fails
    bool servedAs(const SimulatedSubsystem& s, uint64_t target) const;

    platform::ManualClock clock_;
    std::vector<std::shared_ptr<SimulatedSubsystem>> subsystems_;
    std::vector<SimulatedSubsystem*> bySlot_;
    std::vector<SimulatedSubsystem*> byAdapter_;
    bool running_ = false;
    // Reached through the device service: the service's registry, the
    // service, and the process registry's connection to it.
    std::unique_ptr<TempDir> socketDir_;
    std::unique_ptr<platform::devices::DeviceRegistry> served_;
    std::unique_ptr<DeviceService> service_;
    std::shared_ptr<platform::devices::DeviceServiceClient> client_;
};

}  // namespace testing_support
