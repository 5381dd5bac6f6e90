// The host, host LUN, driver and product-family topology calls.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "storage/api/client_access.h"
#include "storage/api/host_lun_match.h"
#include "storage/decode/c_boundary.h"
#include "storage/transport/inband_transport.h"
#include "tidecore/decode_common.h"
#include "tidecore/decode_logdrv.h"
#include "tidecore/i2_drives.h"
#include "tidecore/i2_host_info.h"
#include "tidecore/i2_subsystem.h"
#include "tidecore/os_bridge.h"
#include "tidecore/result_buffer.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint32_t kWorkLength = 65535;
constexpr uint32_t kSubsystemInfoLength = 576;
constexpr size_t kSubsystemModelAt = RESULT_BUFFER_HEADER_SIZE + 24, kSubsystemModelSize = 24;
constexpr size_t kSubsystemWwnAt = RESULT_BUFFER_HEADER_SIZE + 120;
constexpr size_t kSerialText = 40;
constexpr const char* kFamilyName = "Veltrix";

std::unique_ptr<uint8_t[]> allocate(size_t size) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]());
}

void copyCut(char* dst, size_t room, const char* text) {
    const size_t n = strnlen(text, room - 1);
    std::memcpy(dst, text, n);
    dst[n] = '\0';
}

void putHeader(uint8_t* out, uint32_t dataSize) {
    ResultBufferHeader header{};
    header.rbh_u32TotalSize = dataSize + RESULT_BUFFER_HEADER_SIZE;
    header.rbh_u32DataSize = dataSize;
    std::memcpy(out, &header, sizeof header);
}

uint32_t driverInfo(char* text, uint32_t (*query)(char*, uint32_t)) {
    ClientLease client;
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (!text) return I2_RC_INVALID_PARAMETER;
    std::memset(text, 0, DRIVER_INFO_TEXT_SIZE);
    return query(text, DRIVER_INFO_TEXT_SIZE);
}

}  // namespace

uint32_t matchHostLuns(const uint8_t* luns, uint32_t lunBytes, const uint8_t* logicalDrives, uint32_t replySize,
                       uint32_t count, const HostLunFilter& filter, uint8_t* out, uint32_t length) {
    uint32_t pending = I2_RC_NO_ERROR;
    uint32_t written = 0;
    for (uint32_t at = 0; at + HOST_LUN_ENTRY_SIZE <= lunBytes; at += HOST_LUN_ENTRY_SIZE) {
        HostLunEntry entry;
        std::memcpy(&entry, luns + at, sizeof entry);
        if (filter.hlf_u32Mode == HOST_LUN_FILTER_BY_ID && entry.hle_u16HostLogDrvId != filter.hlf_u32LogDrvId)
            continue;
        bool matched = false;
        uint32_t next = 0;
        for (uint32_t i = 0; i < count && next <= 0xFFFF && !matched; ++i) {
            const uint8_t* record = nullptr;
            if (uint32_t rc = decod_locateBufferLogDrvInfo(logicalDrives, replySize, static_cast<uint16_t>(next), &record)) {
                pending = rc;
                break;
            }
            uint16_t id = 0;
            std::memcpy(&id, record, sizeof id);
            char serial[kSerialText + 1] = {};
            decod_getStringLogDrvSerialNo(serial, record + LOGDRV_INFO_SERIAL_OFFSET);
            if (strncasecmp(serial, entry.hle_acSerial, kSerialText) == 0) {
                matched = true;
                entry.hle_u16LogDrvId = id;
            }
            next = uint32_t(id) + 1;
        }
        if (!matched) {
            if (pending == I2_RC_NO_ERROR) pending = I2_RC_LOGICAL_DRIVE_NOT_FOUND;
            continue;
        }
        const uint32_t place = RESULT_BUFFER_HEADER_SIZE + HOST_LUN_ENTRY_SIZE * written;
        if (length < place || length - place < HOST_LUN_ENTRY_SIZE) continue;  // no room: not counted
        std::memcpy(out + place, &entry, sizeof entry);
        ++written;
    }
    if (pending != I2_RC_NO_ERROR && pending != I2_RC_LOGICAL_DRIVE_NOT_FOUND) return pending;
    putHeader(out, HOST_LUN_ENTRY_SIZE * written);
    return I2_RC_NO_ERROR;
}

}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_getVeltrixTopology(VeltrixTopology* topology) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!topology) return I2_RC_INVALID_PARAMETER;
        auto work = std::make_unique<VeltrixTopology>();
        if (uint32_t rc = mac_getVeltrixTopology(work.get())) return rc;
        if (work->entryCount == 0) return I2_RC_NO_ERROR;

        uint32_t rc = I2_RC_NO_ERROR;
        uint8_t info[kSubsystemInfoLength];
        const uint32_t entries = std::min<uint32_t>(work->entryCount, TIDECORE_TOPOLOGY_MAX_ENTRIES);
        for (uint32_t e = 0; e < entries; ++e) {
            const TopologyEntry& scanned = work->entries[e];
            TopologyEntry kept{};
            const uint32_t devices = std::min<uint32_t>(scanned.deviceCount, TIDECORE_TOPOLOGY_MAX_DEVICES);
            for (uint32_t d = 0; d < devices; ++d) {
                TopologyDevice device = scanned.devices[d];
                std::memset(info, 0, sizeof info);
                rc = i2_getSubsystemInfo(makeDeviceId(device.deviceIndex, 0), 0, info);
                if (rc != I2_RC_NO_ERROR) continue;
                std::memset(device.wwn, 0, sizeof device.wwn);
                decod_getStringWWN(device.wwn, info + kSubsystemWwnAt);
                char model[kSubsystemModelSize + 1] = {};
                std::memcpy(model, info + kSubsystemModelAt, sizeof model - 1);
                if (!std::strstr(model, kFamilyName)) continue;
                std::memset(device.model, 0, sizeof device.model);
                copyCut(device.model, sizeof device.model, model);
                kept.devices[kept.deviceCount++] = device;
            }
            // The caller's count says where the next entry goes; a full record takes no more.
            if (kept.deviceCount == 0 || topology->entryCount >= TIDECORE_TOPOLOGY_MAX_ENTRIES) continue;
            std::memcpy(&topology->entries[topology->entryCount], &kept, sizeof kept);
            ++topology->entryCount;
        }
        return rc;
    });
}

uint32_t i2_getDriverInfo(uint64_t, uint32_t, char* text) {
    return cBoundary([&] { return driverInfo(text, ib_getDriverInfo); });
}

uint32_t i2_getDriverInfoPro(uint64_t, uint32_t, char* text) {
    return cBoundary([&] { return driverInfo(text, ib_getProDriverInfo); });
}

uint32_t i2_getHostInfo(uint64_t, uint32_t, HostInfoRecord* record, uint32_t length) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        logInfoMsg(clientLogger(), "i2_getHostInfo()");
        if (!record) return I2_RC_INVALID_PARAMETER;
        auto host = std::make_unique<HostInfo>();
        if (uint32_t rc = getHostInfo(host.get())) return rc;
        const uint32_t count = std::min<uint32_t>(host->hi_u32InterfaceCount, HOST_INFO_RECORD_MAX_INTERFACES);
        const uint32_t needed = HOST_INFO_RECORD_FIXED_SIZE + HOST_INFO_RECORD_INTERFACE_SIZE * count;
        if (length < needed) return I2_RC_BUFFER_IS_TOO_SMALL;
        std::memset(record, 0, needed);
        copyCut(record->hir_acHostName, sizeof record->hir_acHostName, host->hi_acHostName);
        copyCut(record->hir_acSystem, sizeof record->hir_acSystem, host->hi_acSystem);
        record->hir_u32InterfaceCount = count;
        for (uint32_t i = 0; i < count; ++i) {
            HostInfoRecordInterface& out = record->hir_aInterfaces[i];
            copyCut(out.hri_acName, sizeof out.hri_acName, host->hi_aInterfaces[i].hii_acName);
            copyCut(out.hri_acAddress, sizeof out.hri_acAddress, host->hi_aInterfaces[i].hii_acIpAddress);
        }
        return I2_RC_NO_ERROR;
    });
}

uint32_t i2_getHostLunInfo(uint64_t device, uint32_t session, const HostLunFilter* filter, void* buffer,
                           uint32_t length) {
    return cBoundary([&]() -> uint32_t {
        ClientLease client;
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (!filter || !buffer) return I2_RC_INVALID_PARAMETER;
        logInfoMsg(clientLogger(), "i2_getHostLunInfo()");
        std::memset(buffer, 0, length);
        if (length < RESULT_BUFFER_HEADER_SIZE) return I2_RC_BUFFER_IS_TOO_SMALL;

        FeatureBits fb{};
        FirmwareCapabilities fc{};
        if (uint32_t rc = _getFbFc(device, session, &fb, &fc)) return rc;
        auto drives = allocate(kWorkLength);
        auto luns = allocate(kWorkLength + 1);
        if (!drives || !luns) return I2_RC_OUT_OF_MEMORY;
        ObjectQueryRequest all{};
        all.oqr_u32Count = fc.fc_u16MaxLogDrv;
        if (uint32_t rc = i2_getLogDrvInfo(device, session, &all, drives.get(), kWorkLength)) return rc;
        ResultBufferHeader reply;
        std::memcpy(&reply, drives.get(), sizeof reply);
        const uint32_t replySize = std::min(reply.rbh_u32DataSize, kWorkLength - RESULT_BUFFER_HEADER_SIZE) +
                                   RESULT_BUFFER_HEADER_SIZE;
        uint32_t count = 0;
        if (uint32_t rc = decod_getBufferCountLogDrvInfo(drives.get(), replySize, &count)) return rc;
        if (count == 0) return I2_RC_LOGICAL_DRIVE_NOT_FOUND;

        // The host's LUNs behind a result header.
        if (uint32_t rc = getHostLunInfo(luns.get())) return rc;
        ResultBufferHeader lunHeader;
        std::memcpy(&lunHeader, luns.get(), sizeof lunHeader);
        const uint32_t lunBytes = std::min(lunHeader.rbh_u32DataSize, kWorkLength - RESULT_BUFFER_HEADER_SIZE);
        if (lunBytes < HOST_LUN_ENTRY_SIZE) return I2_RC_LOGICAL_DRIVE_NOT_FOUND;
        return matchHostLuns(luns.get() + RESULT_BUFFER_HEADER_SIZE, lunBytes, drives.get(), replySize, count, *filter,
                             static_cast<uint8_t*>(buffer), length);
    });
}

}  // extern "C"
