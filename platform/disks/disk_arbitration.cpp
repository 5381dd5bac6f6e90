#include "platform/disks/disk_arbitration.h"

#include "platform/devices/device_registry.h"

namespace platform {

void DiskArbitration::run(const PeekCallback& peek) {
    auto subscription = devices::DeviceRegistry::instance().subscribeDevices(
        [&peek](devices::DeviceEvent event, const devices::TargetInfo& target) {
            if (event != devices::DeviceEvent::Arrived) return;
            for (const auto& unit : target.units)
                if (!unit.bsdName.empty()) peek(unit.bsdName);
        });
    std::unique_lock<std::mutex> lock(mutex_);
    running_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return stopping_; });
    stopping_ = false;
    running_ = false;
}

void DiskArbitration::stopRunning() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) return;
    stopping_ = true;
    changed_.notify_all();
}

bool DiskArbitration::running() {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

void DiskArbitration::waitRunning() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return running_; });
}

bool DiskArbitration::claim(const std::string& disk) {
    std::lock_guard<std::mutex> lock(mutex_);
    return claimed_.insert(disk).second;
}

void DiskArbitration::unclaim(const std::string& disk) {
    std::lock_guard<std::mutex> lock(mutex_);
    claimed_.erase(disk);
}

bool DiskArbitration::isClaimed(const std::string& disk) {
    std::lock_guard<std::mutex> lock(mutex_);
    return claimed_.count(disk) != 0;
}

DiskArbitration& diskArbitration() {
    static DiskArbitration arbitration;
    return arbitration;
}

}  // namespace platform
