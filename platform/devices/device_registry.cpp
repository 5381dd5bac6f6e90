#include "platform/devices/device_registry.h"

#include <algorithm>

#include "platform/devices/device_service_client.h"

namespace platform::devices {
namespace {

void putText(uint8_t* at, size_t width, const std::string& text) {
    for (size_t i = 0; i < width; ++i) at[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
}

}  // namespace

std::array<uint8_t, 36> InquiryData::bytes() const {
    std::array<uint8_t, 36> out{};
    out[0] = peripheralType & 0x1F;
    out[2] = 0x06;  // SPC-4
    out[3] = 0x02;  // response data format
    out[4] = 36 - 5;
    putText(&out[8], 8, vendor);
    putText(&out[16], 16, product);
    putText(&out[32], 4, revision);
    return out;
}

Subscription& Subscription::operator=(Subscription&& o) noexcept {
    if (this != &o) {
        reset();
        cancel_ = std::move(o.cancel_);
        o.cancel_ = nullptr;
    }
    return *this;
}

void Subscription::reset() {
    if (cancel_) {
        auto cancel = std::move(cancel_);
        cancel_ = nullptr;
        cancel();
    }
}

DeviceRegistry& DeviceRegistry::instance() {
    // Never destroyed: the device service's reader may publish and withdraw
    // up to the process's end. The service's devices are there from the
    // first use on, when its socket exists.
    static DeviceRegistry* registry = [] {
        auto* r = new DeviceRegistry;
        attachDeviceService(*r);
        return r;
    }();
    return *registry;
}

TargetInfo DeviceRegistry::publish(TargetInfo target, std::shared_ptr<DeviceBackend> backend) {
    // Listeners hear the changes in the order they were made.
    std::lock_guard notify(notifyMutex_);
    {
        std::lock_guard lock(mutex_);
        target.targetId = nextTargetId_++;
        for (auto& path : target.paths) path.pathId = nextPathId_++;
        entries_.push_back({target, std::move(backend)});
    }
    notifyDevices(DeviceEvent::Arrived, target);
    return target;
}

void DeviceRegistry::withdraw(uint64_t targetId) {
    std::lock_guard notify(notifyMutex_);
    std::optional<TargetInfo> gone;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.info.targetId == targetId; });
        if (it == entries_.end()) return;
        gone = std::move(it->info);
        entries_.erase(it);
    }
    notifyDevices(DeviceEvent::Removed, *gone);
}

std::vector<TargetInfo> DeviceRegistry::targets() const {
    std::lock_guard lock(mutex_);
    std::vector<TargetInfo> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.info);
    return out;
}

std::optional<TargetInfo> DeviceRegistry::target(uint64_t targetId) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
        if (e.info.targetId == targetId) return e.info;
    return std::nullopt;
}

PassThroughResult DeviceRegistry::passThrough(uint64_t targetId, uint64_t pathId,
                                              const PassThroughRequest& request) {
    std::shared_ptr<DeviceBackend> backend;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_) {
            if (e.info.targetId != targetId) continue;
            bool known = std::any_of(e.info.paths.begin(), e.info.paths.end(),
                                     [&](const TargetPath& p) { return p.pathId == pathId; });
            if (known) backend = e.backend;
            break;
        }
    }
    if (!backend) return {TaskStatus::DeviceGone, 0, 0, 0};
    // The backend runs outside the registry's lock: commands may take long.
    return backend->passThrough(targetId, pathId, request);
}

void DeviceRegistry::notifyDevices(DeviceEvent event, const TargetInfo& target) {
    std::lock_guard notify(notifyMutex_);
    auto listeners = deviceListeners_.list;  // a listener may subscribe others
    for (auto& [id, listener] : listeners) listener(event, target);
}

Subscription DeviceRegistry::subscribeDevices(DeviceListener listener) {
    std::lock_guard notify(notifyMutex_);
    uint64_t id = deviceListeners_.next++;
    deviceListeners_.list.emplace_back(id, std::move(listener));
    return Subscription([this, id] {
        std::lock_guard cancelling(notifyMutex_);
        std::erase_if(deviceListeners_.list, [id](const auto& l) { return l.first == id; });
    });
}

Subscription DeviceRegistry::subscribePower(PowerListener listener) {
    std::lock_guard notify(notifyMutex_);
    uint64_t id = powerListeners_.next++;
    powerListeners_.list.emplace_back(id, std::move(listener));
    return Subscription([this, id] {
        std::lock_guard cancelling(notifyMutex_);
        std::erase_if(powerListeners_.list, [id](const auto& l) { return l.first == id; });
    });
}

void DeviceRegistry::announcePower(PowerEvent event) {
    std::lock_guard notify(notifyMutex_);
    auto listeners = powerListeners_.list;
    for (auto& [id, listener] : listeners) listener(event);
}

void DeviceRegistry::setDriverVersion(const std::string& bundleId, std::string version) {
    std::lock_guard lock(mutex_);
    std::erase_if(driverVersions_, [&](const auto& d) { return d.first == bundleId; });
    if (!version.empty()) driverVersions_.emplace_back(bundleId, std::move(version));
}

std::optional<std::string> DeviceRegistry::driverVersion(const std::string& bundleId) const {
    std::lock_guard lock(mutex_);
    for (const auto& [id, version] : driverVersions_)
        if (id == bundleId) return version;
    return std::nullopt;
}

}  // namespace platform::devices
