#include "testing/simulated_storage.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/devices/device_service_client.h"
#include "storage/transport/inband_transport.h"
#include "storage/transport/transport_clock.h"
#include "tidecore/device_id.h"
#include "tidecore/result_buffer.h"
#include "tidecore/storage_client.h"
#include "testing/device_service/device_service.h"
#include "testing/temp_dir.h"

namespace testing_support {
namespace {

constexpr uint32_t kMaxTimeout = 3600;
constexpr size_t kPathTargetId = 272;

// The USB bridge's commands go on without the lock service.
class NoUsbLock : public tidecore::UsbCommandLock {
public:
    bool acquire(const uint8_t*, uint32_t) override { return false; }
    void release(const uint8_t*, uint32_t) override {}
};
NoUsbLock noUsbLock;

}  // namespace

SimulatedStorage::SimulatedStorage(std::vector<SimSubsystemModel> models, ErrorHandler* logger,
                                   uint32_t controllers, Reach reach) {
    tidecore::setTransportClock(&clock_);
    tidecore::ib_setUsbCommandLock(&noUsbLock);
    if (reach == Reach::DeviceService) {
        socketDir_ = std::make_unique<TempDir>("sim-storage");
        served_ = std::make_unique<platform::devices::DeviceRegistry>();
        service_ = std::make_unique<DeviceService>(*served_, socketDir_->file("devices.sock"));
    }
    for (auto& m : models) {
        auto s = SimulatedSubsystem::create(std::move(m));
        if (served_) s->attach(*served_);
        else s->attach();
        subsystems_.push_back(s);
    }
    if (service_) {
        // Attached before the connection: the service's hello carries them
        // and connect() publishes them before it returns.
        std::string error = "it does not start";
        try {
            service_->start();
            client_ = platform::devices::DeviceServiceClient::connect(platform::devices::DeviceRegistry::instance(),
                                                                      socketDir_->file("devices.sock"), &error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!client_) {
            release();
            throw std::runtime_error("the device service does not answer: " + error);
        }
    }
    I2ClientInitParams params{};
    params.iip_pLogger = logger;
    params.iip_u32Version = uint32_t{I2_INTERFACE_VERSION_MAGIC} << 16 | 1;
    params.iip_u32MaxTimeout = kMaxTimeout;
    if (controllers != 4) {  // the client's other communication defaults, with CONTROLLERS
        params.iip_u8CustomComm = 1;
        params.iip_u32Controllers = controllers;
        params.iip_u32Slots = 16;
        params.iip_u32CommBufferSize = 0xFFFF;
        params.iip_u8PermanentLines = 1;
        params.iip_u8MaxLines = 2;
    }
    if (uint32_t rc = i2_initialize(&params)) throw std::runtime_error("i2_initialize: " + std::to_string(rc));
    running_ = true;
    const auto adapters = static_cast<uint32_t>(
        std::count_if(subsystems_.begin(), subsystems_.end(),
                      [](const auto& s) { return s->model().kind == platform::devices::TargetKind::HostAdapter; }));
    uint32_t found = 0, foundAdapters = 0;
    if (uint32_t rc = i2_discover(0); rc || i2_getNumberOfSubsystem(&found) || i2_getNumberOfHBA(&foundAdapters) ||
                                      found + adapters != subsystems_.size() || foundAdapters != adapters) {
        release();
        throw std::runtime_error("i2_discover: " + std::to_string(rc) + ", found " + std::to_string(found));
    }
    // Which subsystem discovery put in which slot: the registry target of
    // the slot's first path.
    std::vector<uint8_t> path(RESULT_BUFFER_HEADER_SIZE + tidecore::deviceEntrySize(controllers));
    auto mapSlots = [&](uint32_t count, auto deviceOf, std::vector<SimulatedSubsystem*>& slots) {
        for (uint32_t slot = 0; slot < count; ++slot) {
            i2_getDiscoverPath(deviceOf(slot), path.data(), static_cast<uint32_t>(path.size()));
            uint64_t target = 0;
            std::memcpy(&target, &path[RESULT_BUFFER_HEADER_SIZE + tidecore::kDeviceEntryHeader + kPathTargetId],
                        sizeof target);
            for (auto& s : subsystems_)
                if (servedAs(*s, target)) slots.push_back(s.get());
        }
    };
    mapSlots(found, [](uint32_t slot) { return device(static_cast<uint16_t>(slot + 1)); }, bySlot_);
    mapSlots(adapters, [](uint32_t slot) { return hostAdapterDevice(static_cast<uint16_t>(slot)); }, byAdapter_);
    if (bySlot_.size() + byAdapter_.size() != subsystems_.size()) {
        release();
        throw std::runtime_error("discovered subsystems do not match the models");
    }
    for (auto& s : subsystems_) s->clearRecord();
}

SimulatedStorage::~SimulatedStorage() { release(); }

void SimulatedStorage::release() {
    finalize();
    if (client_) client_->close();
    client_.reset();
    if (service_) service_->stop();
    for (auto& s : subsystems_) s->detach();
    service_.reset();
    tidecore::ib_setUsbCommandLock(nullptr);
    tidecore::setTransportClock(nullptr);
}

bool SimulatedStorage::servedAs(const SimulatedSubsystem& s, uint64_t target) const {
    if (!service_) return s.targetId() == target;
    // The process's registry holds the service's target under an id of its
    // own: the subsystem is the one whose path names it took over.
    const auto local = platform::devices::DeviceRegistry::instance().target(target);
    if (!local || local->paths.empty()) return false;
    for (const auto& p : s.target().paths)
        if (p.name == local->paths.front().name) return true;
    return false;
}

uint64_t SimulatedStorage::device(uint16_t subsystem, uint16_t controller) {
    return makeDeviceId(subsystem, controller);
}

uint64_t SimulatedStorage::hostAdapterDevice(uint16_t index) { return makeDeviceId(0, index); }

void SimulatedStorage::finalize() {
    if (running_) i2_finalize();
    running_ = false;
}

}  // namespace testing_support
