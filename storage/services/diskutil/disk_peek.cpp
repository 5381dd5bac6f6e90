// The suppression of the dialog for newly inserted disks: a session that
// claims every disk that shows up and lets it go a second later, and the
// thread that ends it once a subsystem's logical units are all there.
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "platform/disks/disk_arbitration.h"
#include "storage/decode/bridge/os_bridge.h"
#include "storage/decode/c_boundary.h"
#include "storage/services/diskutil/host_volumes.h"
#include "storage/transport/transport_clock.h"
#include "tidecore/disk_util.h"
#include "tidecore/result_codes.h"

namespace tidecore::services {
namespace {

using std::chrono::seconds;

std::atomic<bool> gSuppressing{false};

// Lets DISK go a second after its claim, when it is still claimed.
void unclaimLater(const std::string& disk) {
    backgroundWorkStarted();
    try {
        std::thread([disk] {
            tidecore::cBoundaryVoid([&] {
                transportClock().sleepFor(seconds(1));
                platform::DiskArbitration& arbitration = platform::diskArbitration();
                if (arbitration.isClaimed(disk)) arbitration.unclaim(disk);
            });
            backgroundWorkEnded();
        }).detach();
    } catch (...) {
        backgroundWorkEnded();
        platform::diskArbitration().unclaim(disk);
    }
}

void suppress(ErrorHandler* log) {
    platform::diskArbitration().run([](const std::string& disk) {
        if (platform::diskArbitration().claim(disk)) unclaimLater(disk);
    });
    logInfoMsg(log, "%s thread exit", "diskutil_suppressDiskInsertDlg");
    gSuppressing.store(false);
}

// Ends the suppression once every logical unit of PARAM is listed.
void stopWhenPresent(const DiskPeekStopParam& param) {
    if (param.dps_u32LunCount != 0) {
        const std::string wwn(param.dps_acWwn, strnlen(param.dps_acWwn, sizeof param.dps_acWwn));
        const uint32_t wanted = std::min(param.dps_u32LunCount, DISKUTIL_MAX_PEEK_LUNS);
        for (uint32_t attempt = 0; attempt < param.dps_u32Tries; ++attempt) {
            std::set<uint64_t> present;
            if (const auto volumes = hostVolumes(wwn))
                for (const HostVolume& v : *volumes) present.insert(v.lun);
            uint32_t found = 0;
            for (uint32_t i = 0; i < wanted; ++i) found += present.count(param.dps_au32Luns[i]) ? 1 : 0;
            if (found == wanted) break;
            transportClock().sleepFor(seconds(2));
        }
    }
    platform::diskArbitration().stopRunning();
}

uint32_t startSuppression(const DiskPeekParam* param) {
    ErrorHandler* log = param ? param->ddpp_pErrorHandler : nullptr;
    logInfoMsg(log, "%s()... ", "diskutil_suppressDiskInsertDlg");
    bool idle = false;
    if (!gSuppressing.compare_exchange_strong(idle, true)) return I2_RC_SERVICE_IS_BUSY;
    uint32_t rc = I2_RC_NO_ERROR;
    backgroundWorkStarted();
    try {
        std::thread([log] {
            tidecore::cBoundaryVoid([&] { suppress(log); });
            backgroundWorkEnded();
        }).detach();
    } catch (...) {
        backgroundWorkEnded();
        gSuppressing.store(false);
        rc = I2_RC_OPERATION_FAILED;
    }
    logInfoMsg(log, "%s() return 0x%x ", "diskutil_suppressDiskInsertDlg", rc);
    return rc;
}

uint32_t startStop(const DiskPeekStopParam* param) {
    if (!param) return I2_RC_INVALID_PARAMETER;
    backgroundWorkStarted();
    try {
        std::thread([copy = *param] {
            tidecore::cBoundaryVoid([&] { stopWhenPresent(copy); });
            backgroundWorkEnded();
        }).detach();
    } catch (...) {
        backgroundWorkEnded();
        return I2_RC_OPERATION_FAILED;
    }
    return I2_RC_NO_ERROR;
}

}  // namespace
}  // namespace tidecore::services

using namespace tidecore::services;

extern "C" {

uint32_t diskutil_suppressDiskInsertDlg(const DiskPeekParam* param) {
    return tidecore::cBoundary([&] { return startSuppression(param); });
}

uint32_t diskutil_stopDiskPeek(const DiskPeekStopParam* param) {
    return tidecore::cBoundary([&] { return startStop(param); });
}

}  // extern "C"
