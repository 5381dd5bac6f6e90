// The format of a subsystem's host disk, the force unmount of a host disk,
// and the format status they leave.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/disks/disk_tool.h"
#include "storage/decode/c_boundary.h"
#include "storage/services/diskutil/host_volumes.h"
#include "storage/transport/transport_clock.h"
#include "tidecore/disk_util.h"
#include "tidecore/result_codes.h"

namespace tidecore::services {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kDiskTries = 10;
constexpr const char* kSchemes[] = {"GPTFormat", "APMFormat", "MBRFormat"};
constexpr const char* kFileSystems[] = {"Journaled HFS+", "HFS+", "Case-sensitive HFS+",
                                        "Case-sensitive Journaled HFS+"};
constexpr const char* kDefaultVolumeName = "Corvane Veltrix";

// Written by the format threads and read by any caller.
std::atomic<uint32_t> gFormatStatus{I2_RC_NO_ERROR};

uint32_t storeStatus(uint32_t status) {
    gFormatStatus.store(status);
    return status;
}

bool contains(const std::string& line, const char* word) { return line.find(word) != std::string::npos; }

// The format thread's work on its own copies of the arguments.
void runFormat(const std::string& disk, const std::string& scheme, const std::string& fs, const std::string& name) {
    const platform::DiskToolOutput out = platform::partitionDisk(disk, scheme, fs, name, transportClock());
    if (!out.started) {
        storeStatus(I2_RC_FAILED_TO_EXECUTE_THE_FORMAT);
        return;
    }
    for (const std::string& line : out.lines) {
        if (contains(line, "Finished"))
            storeStatus(I2_RC_NO_ERROR);
        else if (contains(line, "Error"))
            storeStatus(contains(line, "Could not unmount") ? I2_RC_CANNOT_UNMOUNT_THE_DISK
                                                            : I2_RC_FAILED_TO_FORMAT_THE_DISK);
    }
    uint32_t running = I2_RC_FORMAT_IS_IN_PROCESS;
    gFormatStatus.compare_exchange_strong(running, I2_RC_NO_ERROR);
}

uint32_t format(const char* wwn, const DiskFormatRequest* request) {
    if (!wwn || !request) return storeStatus(I2_RC_SAS_ADDRESS_NOT_FOUND);
    if (!hostVolumes(wwn)) return storeStatus(I2_RC_SAS_ADDRESS_NOT_FOUND);
    const size_t nameLength = strnlen(request->dfr_acVolumeName, sizeof request->dfr_acVolumeName);
    if (request->dfr_s32Scheme < 0 || request->dfr_s32Scheme > 2 || request->dfr_u32FileSystem > 3 ||
        nameLength == sizeof request->dfr_acVolumeName)
        return storeStatus(I2_RC_INVALID_FORMAT_PARAMETERS);
    const std::string name = nameLength ? std::string(request->dfr_acVolumeName, nameLength) : kDefaultVolumeName;
    platform::Clock& clock = transportClock();
    clock.sleepFor(seconds(1));
    for (int attempt = 0; attempt < kDiskTries; ++attempt) {
        const auto volumes = hostVolumes(wwn);
        if (!volumes) return storeStatus(I2_RC_SAS_ADDRESS_NOT_FOUND);
        for (const HostVolume& v : *volumes) {
            if (v.lun != request->dfr_u32Lun) continue;
            storeStatus(I2_RC_FORMAT_IS_IN_PROCESS);
            backgroundWorkStarted();
            try {
                std::thread([disk = v.bsdName, scheme = std::string(kSchemes[request->dfr_s32Scheme]),
                             fs = std::string(kFileSystems[request->dfr_u32FileSystem]), name] {
                    tidecore::cBoundaryVoid([&] { runFormat(disk, scheme, fs, name); });
                    backgroundWorkEnded();
                }).detach();
            } catch (...) {
                backgroundWorkEnded();
                return storeStatus(I2_RC_FAILED_TO_EXECUTE_THE_FORMAT);
            }
            clock.sleepFor(seconds(2));
            return I2_RC_NO_ERROR;
        }
        clock.sleepFor(seconds(1));
    }
    // The unit's disk never showed up: nothing was formatted.
    return storeStatus(I2_RC_SAS_ADDRESS_NOT_FOUND);
}

uint32_t unmountVolume(const char* disk) {
    if (!disk || !*disk || std::strchr(disk, '/')) return I2_RC_INVALID_PARAMETER;
    const platform::DiskToolOutput out = platform::unmountDisk(disk, transportClock());
    uint32_t result = I2_RC_VOLUME_CANNOT_BE_UNMOUNTED;
    if (!out.started) {
        std::perror("Probleams with pipe");
        result = I2_RC_FAIL_TO_EXECUTE_UNMOUNT;
    }
    for (const std::string& line : out.lines) {
        if (contains(line, "successful"))
            result = I2_RC_NO_ERROR;
        else if (contains(line, "failed"))
            result = I2_RC_VOLUME_CANNOT_BE_UNMOUNTED;
    }
    transportClock().sleepFor(milliseconds(500));
    return result;
}

}  // namespace
}  // namespace tidecore::services

using namespace tidecore::services;

extern "C" {

uint32_t diskutil_format(const char* wwn, const DiskFormatRequest* request) {
    return tidecore::cBoundary([&] { return format(wwn, request); });
}

uint32_t diskutil_getFormatStatus(void) { return gFormatStatus.load(); }

uint32_t diskutil_unmountVolume(const char* disk) {
    return tidecore::cBoundary([&] { return unmountVolume(disk); });
}

}  // extern "C"
