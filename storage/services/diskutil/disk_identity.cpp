// The host disk of one logical unit of a subsystem, and the force unmount of
// the volumes of that disk.
#include <cstring>
#include <string>

#include "storage/decode/c_boundary.h"
#include "storage/services/diskutil/host_volumes.h"
#include "tidecore/disk_util.h"
#include "tidecore/result_codes.h"

namespace tidecore::services {
namespace {

// The unit's host disk name, or the result code that says why there is none.
uint32_t findDisk(const char* wwn, uint32_t lun, std::string& disk) {
    if (!wwn) return I2_RC_INVALID_PARAMETER;
    const auto volumes = hostVolumes(wwn);
    if (!volumes) return I2_RC_SAS_ADDRESS_NOT_FOUND;
    for (const HostVolume& v : *volumes) {
        if (v.lun != lun) continue;
        disk = v.bsdName;
        return I2_RC_NO_ERROR;
    }
    return I2_RC_SAS_ADDRESS_NOT_FOUND;
}

uint32_t getDiskId(const char* wwn, uint32_t lun, char* disk, uint32_t size) {
    if (!disk || size == 0) return I2_RC_INVALID_PARAMETER;
    disk[0] = '\0';
    std::string name;
    if (const uint32_t rc = findDisk(wwn, lun, name); rc != I2_RC_NO_ERROR) return rc;
    if (name.size() >= size) return I2_RC_INVALID_PARAMETER;
    std::memcpy(disk, name.c_str(), name.size() + 1);
    return I2_RC_NO_ERROR;
}

uint32_t unmountLogdrv(const char* wwn, uint32_t lun) {
    std::string disk;
    if (const uint32_t rc = findDisk(wwn, lun, disk); rc != I2_RC_NO_ERROR) return rc;
    return diskutil_unmountVolume(disk.c_str());
}

}  // namespace
}  // namespace tidecore::services

extern "C" {

uint32_t diskutil_getDiskId(const char* wwn, uint32_t lun, char* disk, uint32_t size) {
    return tidecore::cBoundary([&] { return tidecore::services::getDiskId(wwn, lun, disk, size); });
}

// The enclosure kinds differ only in how the host reaches them; the device
// registry lists all of them the same way.
#define DISKUTIL_DISK_ID_VARIANT(SUFFIX)                                                   \
    uint32_t diskutil_getDiskId##SUFFIX(const char* wwn, uint32_t lun, char* disk, uint32_t size) { \
        return diskutil_getDiskId(wwn, lun, disk, size);                                   \
    }
DISKUTIL_DISK_ID_VARIANT(TB)
DISKUTIL_DISK_ID_VARIANT(USB)
DISKUTIL_DISK_ID_VARIANT(Z12)
DISKUTIL_DISK_ID_VARIANT(W8)
#undef DISKUTIL_DISK_ID_VARIANT

uint32_t diskutil_unmountLogdrv(const char* wwn, uint32_t lun) {
    return tidecore::cBoundary([&] { return tidecore::services::unmountLogdrv(wwn, lun); });
}

}  // extern "C"
