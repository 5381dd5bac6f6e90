#include "storage/services/diskutil/host_volumes.h"

#include <condition_variable>
#include <mutex>

#include "platform/devices/device_registry.h"
#include "tidecore/decode_common.h"

namespace tidecore::services {
namespace {

std::mutex gWorkMutex;
std::condition_variable gWorkEnded;
int gWorkRunning = 0;

}  // namespace

std::optional<std::vector<HostVolume>> hostVolumes(const std::string& wwn) {
    for (const auto& target : platform::devices::DeviceRegistry::instance().targets()) {
        char dashed[32] = {};
        char plain[32] = {};
        decod_getStringWWN(dashed, target.worldWideName.data());
        decod_getStringWWN1(plain, target.worldWideName.data());
        if (wwn != dashed && wwn != plain) continue;
        std::vector<HostVolume> volumes;
        for (const auto& unit : target.units)
            if (!unit.bsdName.empty()) volumes.push_back({unit.bsdName, unit.lun});
        return volumes;
    }
    return std::nullopt;
}

void backgroundWorkStarted() {
    std::lock_guard<std::mutex> lock(gWorkMutex);
    ++gWorkRunning;
}

void backgroundWorkEnded() {
    std::lock_guard<std::mutex> lock(gWorkMutex);
    --gWorkRunning;
    gWorkEnded.notify_all();
}

void waitForBackgroundWork() {
    std::unique_lock<std::mutex> lock(gWorkMutex);
    gWorkEnded.wait(lock, [] { return gWorkRunning == 0; });
}

}  // namespace tidecore::services
