#include "testing/query_road.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "storage/api/firmware_command_table.h"
#include "storage/transport/inband_transport.h"
#include "storage/transport/transport_clock.h"
#include "tidecore/device_id.h"
#include "tidecore/result_codes.h"

namespace testing_support {
namespace {

SimulatedClientRoad* current = nullptr;
constexpr uint32_t kControllersPerSubsystem = 4;
constexpr uint32_t kSlots = 16;
constexpr uint32_t kMaximumTimeout = 60;
constexpr uint16_t kFirstSpareId = 100;

}  // namespace

ControllerCaches cachesFor(const SimSubsystemModel& model) {
    ControllerCaches c;
    c.features.fb_u32HostInterface = 0x1;
    c.features.fb_u32RaidLevels = FEATURE_RAID_5_50_1E | FEATURE_RAID_6 | FEATURE_RAID_60;
    c.features.fb_u16StripeSizes = 0x3F8;
    auto& f = c.capabilities;
    f.fc_u16MaxLogDrv = 32;
    f.fc_u16MaxDiskArray = 16;
    f.fc_u16MaxSpare = 8;
    f.fc_u16FirstSpareId = kFirstSpareId;
    f.fc_u16LastSpareId = kFirstSpareId + 7;
    f.fc_u16MaxPhyDrvPerArray = 16;
    f.fc_u16MaxLogDrvPerArray = 8;
    f.fc_u16MaxAxles = 16;
    f.fc_u16MaxRaid5AxleDrives = 16;
    f.fc_u16MaxRaid6AxleDrives = 16;
    f.fc_u16MaxArrayListWords = 4;
    f.fc_u16MaxArraysPerSpare = 4;
    f.fc_u16MaxPhyDrv = 16;
    f.fc_u8NumControllers = static_cast<uint8_t>(model.controllers.size());
    f.fc_u8NumHostPorts = 2;
    f.fc_u8CtrlPageItems = 2;
    return c;
}

SimulatedClientRoad::SimulatedClientRoad(std::vector<SimSubsystemModel> models) {
    if (current) throw std::logic_error("one simulated client road at a time");
    tidecore::setTransportClock(&clock_);
    for (auto& m : models) {
        caches_.push_back(cachesFor(m));
        auto s = SimulatedSubsystem::create(std::move(m));
        s->attach();
        subsystems_.push_back(s);
    }
    if (uint32_t rc = tidecore::ib_initialize(nullptr)) throw std::runtime_error("ib_initialize: " + std::to_string(rc));
    std::vector<uint8_t> table(kSlots * tidecore::deviceEntrySize(kControllersPerSubsystem));
    uint32_t found = 0;
    tidecore::ib_discover(tidecore::kDeviceTypeSubsystem, table.data(), kSlots, kControllersPerSubsystem, &found);
    if (found != subsystems_.size()) throw std::runtime_error("discovered " + std::to_string(found) + " subsystems");
    // Discovery lists subsystems by their place in the registry: match them
    // to the models by their target id.
    handles_.resize(found, nullptr);
    for (uint32_t e = 0; e < found; ++e) {
        const uint8_t* path = &table[e * tidecore::deviceEntrySize(kControllersPerSubsystem) + tidecore::kDeviceEntryHeader];
        uint64_t target = 0;
        std::memcpy(&target, path + 272, sizeof target);
        for (size_t i = 0; i < subsystems_.size(); ++i)
            if (subsystems_[i]->targetId() == target) tidecore::ib_openHandle(path, &handles_[i]);
    }
    tidecore::ResourcePoolConfig config;
    config.ops = tidecore::commLineOps();
    if (uint32_t rc = tidecore::createResourcePool(&pool_, config))
        throw std::runtime_error("createResourcePool: " + std::to_string(rc));
    road_ = {checkClient, logger, getFbFc, sendFirmware, sendGroup, viaUsbBridge};
    current = this;
    tidecore::setClientRoad(&road_);
}

SimulatedClientRoad::~SimulatedClientRoad() {
    tidecore::setClientRoad(nullptr);
    current = nullptr;
    tidecore::destroyResourcePool(&pool_);
    for (auto* h : handles_) tidecore::ib_closeHandle(h);
    tidecore::ib_finalize();
    for (auto& s : subsystems_) s->detach();
    tidecore::setTransportClock(nullptr);
}

uint64_t SimulatedClientRoad::device(uint16_t subsystem, uint16_t controller) {
    return makeDeviceId(subsystem, controller);
}

void SimulatedClientRoad::clear() {
    firmwareSends_.clear();
    groupSends_.clear();
    cacheReads_ = 0;
    for (auto& s : subsystems_) s->clearRecord();
}

int SimulatedClientRoad::index(uint64_t device) const {
    const uint16_t n = deviceIdSubsystem(device);
    if (n == 0 || n > subsystems_.size()) return -1;
    return n - 1;
}

uint32_t SimulatedClientRoad::checkClient() {
    return current && current->clientPresent_ ? I2_RC_NO_ERROR : I2_RC_NOT_INITIALIZED;
}

ErrorHandler* SimulatedClientRoad::logger() { return current ? current->logger_ : nullptr; }

uint32_t SimulatedClientRoad::getFbFc(uint64_t device, uint32_t, FeatureBits* fb, FirmwareCapabilities* fc) {
    const int i = current->index(device);
    if (i < 0) return I2_RC_SUBSYSTEM_NOT_FOUND;
    ++current->cacheReads_;
    if (fb) *fb = current->caches_[i].features;
    if (fc) *fc = current->caches_[i].capabilities;
    return I2_RC_NO_ERROR;
}

uint32_t SimulatedClientRoad::sendFirmware(uint64_t device, uint32_t session, uint8_t direction, uint32_t timeout,
                                           FirmwareCommandBlock* block, void* data, uint32_t length) {
    if (!block) return I2_RC_NULL_ARGUMENT;
    current->firmwareSends_.push_back({device, session, direction, timeout, *block, length});
    const int i = current->index(device);
    if (i < 0 || !current->handles_[i]) return I2_RC_SUBSYSTEM_NOT_FOUND;
    if (!tidecore::findFirmwareCommand(fcb_getOpcode(block))) return I2_RC_FIRMWARE_COMMAND_NOT_SUPPORTED;
    block->signature[0] = FCB_SIGNATURE_0;
    block->signature[1] = FCB_SIGNATURE_1;
    tidecore::I2Request request;
    request.timeout = std::min(timeout, kMaximumTimeout);
    request.session = session;
    request.direction = direction;
    request.commandLength = FCB_LENGTH;
    request.command = block;
    request.data = data;
    request.dataLength = length;
    tidecore::CommWork work{current->handles_[i], &request};
    uint32_t rc = tidecore::assignWorkToResource(current->pool_, &work);
    return rc ? rc : request.status;
}

uint32_t SimulatedClientRoad::sendGroup(uint64_t device, uint32_t session, uint8_t group, uint8_t variant,
                                        uint8_t direction, uint32_t timeout, void* command, void*,
                                        uint32_t commandLength, uint32_t dataLength) {
    const auto* c = static_cast<const uint8_t*>(command);
    current->groupSends_.push_back({device, session, group, variant, direction, timeout,
                                    c ? std::vector<uint8_t>(c, c + commandLength) : std::vector<uint8_t>{},
                                    dataLength});
    return current->groupResult_;
}

bool SimulatedClientRoad::viaUsbBridge(uint64_t device) {
    const int i = current->index(device);
    return i >= 0 && current->subsystems_[i]->model().usbBridge;
}

}  // namespace testing_support
