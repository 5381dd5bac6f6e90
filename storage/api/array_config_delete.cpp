// Disk array, spare and logical drive deletion: one firmware command per
// object, in list order, stopping at the first failure.
#include <cstring>
#include <vector>

#include "storage/api/array_transfer.h"
#include "storage/api/client_access.h"
#include "storage/api/query_command.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/decode_logdrv.h"
#include "tidecore/i2_array_config.h"
#include "tidecore/i2_drives.h"
#include "tidecore/reqdata.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint16_t kOpcodeDelArray = 0x0401;
constexpr uint16_t kOpcodeDelLogDrv = 0x0404;
constexpr uint32_t kDelLogDrvTimeout = 60;
constexpr uint32_t kLogDrvBufferLength = 264;
constexpr size_t kLogDrvCountAt = 8;  // u32 in a logical drive list; the ids follow
constexpr size_t kLogDrvIdsAt = 12;

uint32_t listWord(const void* list, size_t at) { return requestU32(list, at); }

// The list, the controller's caches and LIST's check, in that order; the
// caller holds the client for the whole call.
template <typename Check>
uint32_t prepare(uint64_t device, uint32_t session, const void* list, Check check) {
    if (!list) return I2_RC_INVALID_PARAMETER;
    FeatureBits fb{};
    FirmwareCapabilities fc{};
    if (uint32_t rc = _getFbFc(device, session, &fb, &fc)) return rc;
    return check(fb, fc);
}

using DeleteCheck = uint32_t (*)(const FeatureBits*, const FirmwareCapabilities*, const void*, uint32_t*);

// Deletes the objects of LIST {u32 n, u32 ids[n]}, checked by CHECK, one
// 0x0401 each: disk arrays by their ids, spares by theirs (from the first
// spare id on), the way the configuration read tells them apart. Stops at
// the first failure.
uint32_t deleteConfigObjects(uint64_t device, uint32_t session, void* list, uint32_t listSize, DeleteCheck check,
                             const char* deleting, const char* failed) {
    return tidecore::cBoundary([&]() -> uint32_t {
        ClientLease client;  // one client for every step of the call
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (uint32_t rc = prepare(device, session, list, [&](FeatureBits& fb, FirmwareCapabilities& fc) {
                uint32_t length = listSize;
                return check(&fb, &fc, list, &length);
            }))
            return rc;

        ErrorHandler* log = clientLogger();
        const uint32_t count = listWord(list, 0);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t id = listWord(list, 4 + 4 * size_t{i});
            logInfoMsg(log, deleting, static_cast<int>(id));
            FirmwareCommandBlock block{};
            fcb_setOpcode(&block, kOpcodeDelArray);
            putBe16(bytes(block) + 6, id);
            block.count = 1;
            if (uint32_t rc = clientSendFirmware(device, session, 0, kConfigTimeout, &block, nullptr, 0)) {
                logErrMsg(log, rc, failed, static_cast<int>(id));
                return rc;
            }
        }
        return I2_RC_NO_ERROR;
    });
}

uint32_t deleteLogDrv(uint64_t device, uint32_t session, uint32_t ld, uint32_t array) {
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, kOpcodeDelLogDrv);
    putBe16(bytes(block) + 6, ld);
    putBe16(bytes(block) + 8, array);
    fcb_setTransferOffset(&block, 1);
    return clientSendFirmware(device, session, 0, kDelLogDrvTimeout, &block, nullptr, 0);
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_delDiskArray(uint64_t device, uint32_t session, void* list, uint32_t listSize) {
    return deleteConfigObjects(device, session, list, listSize, reqdata_checkReqParamDiskArrayDel,
                               "i2_deleteDiskArray(), deleting array %d ...", "i2_delDiskArray(), del pool %d failed");
}

uint32_t i2_delSpare(uint64_t device, uint32_t session, void* list, uint32_t listSize) {
    return deleteConfigObjects(device, session, list, listSize, reqdata_checkReqParamSpareDel,
                               "i2_delSpare(), deleting spare %d ...", "i2_delSpare(), del spare %d failed");
}

uint32_t i2_delLogDrv(uint64_t device, uint32_t session, void* list, uint32_t listSize) {
    return tidecore::cBoundary([&]() -> uint32_t {
        ClientLease client;  // one client for every step of the call
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (uint32_t rc = prepare(device, session, list, [&](FeatureBits& fb, FirmwareCapabilities& fc) {
                return reqdata_checkReqParamLogDrvDel(&fb, &fc, list, listSize);
            }))
            return rc;

        const uint32_t count = listWord(list, kLogDrvCountAt);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t id = listWord(list, kLogDrvIdsAt + 4 * size_t{i});
            uint8_t info[kLogDrvBufferLength] = {};
            ObjectQueryRequest q = oneObject(id);
            const uint8_t* record = nullptr;
            if (uint32_t rc = i2_getLogDrvInfo(device, session, &q, info, sizeof info)) return rc;
            if (uint32_t rc = decod_locateBufferLogDrvInfo(info, sizeof info, static_cast<uint16_t>(id), &record))
                return rc;
            if (requestU16(record, 0) != id) return I2_RC_LOGICAL_DRIVE_NOT_FOUND;
            if (uint32_t rc = deleteLogDrv(device, session, id, requestU16(record, kLogDrvArrayAt))) return rc;
        }
        return I2_RC_NO_ERROR;
    });
}

uint32_t i2_delLogDrvInArray(uint64_t device, uint32_t session, void* list, uint32_t listSize) {
    return tidecore::cBoundary([&]() -> uint32_t {
        ClientLease client;  // one client for every step of the call
        if (!client) return I2_RC_NOT_INITIALIZED;
        if (uint32_t rc = prepare(device, session, list, [&](FeatureBits& fb, FirmwareCapabilities& fc) {
                return reqdata_checkReqParamLogDrvDel(&fb, &fc, list, listSize);
            }))
            return rc;

        const uint32_t array = listWord(list, 0);
        std::vector<uint8_t> config;
        const uint8_t* entry = nullptr;
        uint32_t entryLength = 0;
        if (uint32_t rc = readArrayEntry(device, session, array, config, entry, entryLength)) return rc;

        const uint32_t count = listWord(list, kLogDrvCountAt);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* ld = nullptr;
            const uint32_t id = listWord(list, kLogDrvIdsAt + 4 * size_t{i});
            if (decod_locateBufferLogDrvInDaPrecise(entry, entryLength, static_cast<uint16_t>(id), &ld))
                return I2_RC_INVALID_LOGICAL_DRIVE_ID;  // nothing deleted
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (uint32_t rc = deleteLogDrv(device, session, listWord(list, kLogDrvIdsAt + 4 * size_t{i}), array))
                return rc;
        }
        return I2_RC_NO_ERROR;
    });
}

uint32_t i2_delAllDiskArray(uint64_t, uint32_t) { return I2_RC_NOT_SUPPORTED; }

uint32_t i2_delAllSpare(uint64_t, uint32_t) { return I2_RC_NOT_SUPPORTED; }

uint32_t i2_arrayConfigParam(uint64_t, uint32_t, void*, uint32_t) { return I2_RC_NOT_SUPPORTED; }

uint32_t i2_configArray(uint64_t, uint32_t, void*, uint32_t) { return I2_RC_NOT_SUPPORTED; }

}  // extern "C"
