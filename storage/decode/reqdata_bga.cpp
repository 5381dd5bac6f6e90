// Request checks of the background activities (rebuild, media patrol,
// initialisation, synchronisation, redundancy check, spare check, migration).
#include "storage/decode/bytes.h"
#include "tidecore/result_codes.h"
#include "storage/decode/reqdata_common.h"
#include "tidecore/reqdata.h"

using namespace tidecore::decode;

namespace {

constexpr uint32_t kAll = REQDATA_ID_ALL;

// One object of 8 bytes behind the header, or all LIMIT of them.
uint32_t progressLength(uint32_t id, uint64_t limit, uint32_t badIdCode, uint32_t* length) {
    if (id == kAll) return requireLength(kHeaderSize + 8 * limit, length);
    if (id >= limit) return badIdCode;
    return requireLength(kHeaderSize + 8, length);
}

uint32_t logDrvProgress(const FirmwareCapabilities* capabilities, const void* request,
                        uint32_t* length) {
    if (capabilities == nullptr || request == nullptr || length == nullptr)
        return I2_RC_INVALID_PARAMETER;
    return progressLength(readU32(request, 0), capabilities->fc_u16MaxLogDrv,
                          I2_RC_INVALID_LOGICAL_DRIVE_ID, length);
}

uint32_t logDrvControl(const FirmwareCapabilities* capabilities, const void* request) {
    if (capabilities == nullptr || request == nullptr) return I2_RC_INVALID_PARAMETER;
    return readU32(request, 0) < capabilities->fc_u16MaxLogDrv ? I2_RC_NO_ERROR : I2_RC_INVALID_LOGICAL_DRIVE_ID;
}

}  // namespace

extern "C" {

uint32_t reqdata_checkReqParamMediaPatrolProgress(const FeatureBits*,
                                                  const FirmwareCapabilities* capabilities,
                                                  uint32_t* length) {
    if (capabilities == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    return requireLength(76 + 8 * uint64_t{capabilities->fc_u16MaxPhyDrv}, length);
}

uint32_t reqdata_checkReqParamRebuildProgress(const FeatureBits*,
                                              const FirmwareCapabilities* capabilities,
                                              const void* request, uint32_t* length) {
    if (capabilities == nullptr || request == nullptr || length == nullptr)
        return I2_RC_INVALID_PARAMETER;
    const uint32_t arrayId = readU32(request, 0);
    const uint32_t sequence = readU32(request, 4);
    if (arrayId == kAll)
        return requireLength(kHeaderSize + 48 * uint64_t{capabilities->fc_u16MaxDiskArray}, length);
    if (arrayId >= capabilities->fc_u16MaxDiskArray) return I2_RC_INVALID_DISK_ARRAY_ID;
    if (sequence == kAll) return requireLength(112, length);
    if (sequence >= capabilities->fc_u16MaxPhyDrvPerArray) return I2_RC_INVALID_DRIVE_SEQUENCE_NUMBER;
    return requireLength(88, length);
}

uint32_t reqdata_checkReqParamRebuildControl(const FeatureBits*,
                                             const FirmwareCapabilities* capabilities,
                                             const void* request) {
    if (capabilities == nullptr || request == nullptr) return I2_RC_INVALID_PARAMETER;
    if (readU32(request, 8) >= capabilities->fc_u16MaxPhyDrv) return I2_RC_INVALID_PHYSICAL_DRIVE_ID;
    if (readU32(request, 0) >= capabilities->fc_u16MaxDiskArray) return I2_RC_INVALID_DISK_ARRAY_ID;
    if (readU32(request, 4) >= capabilities->fc_u16MaxPhyDrvPerArray) return I2_RC_INVALID_DRIVE_SEQUENCE_NUMBER;
    return I2_RC_NO_ERROR;
}

uint32_t reqdata_checkReqParamLdiProgress(const FeatureBits*,
                                          const FirmwareCapabilities* capabilities,
                                          const void* request, uint32_t* length) {
    return logDrvProgress(capabilities, request, length);
}

uint32_t reqdata_checkReqParamLdsProgress(const FeatureBits*,
                                          const FirmwareCapabilities* capabilities,
                                          const void* request, uint32_t* length) {
    return logDrvProgress(capabilities, request, length);
}

uint32_t reqdata_checkReqParamRcProgress(const FeatureBits*,
                                         const FirmwareCapabilities* capabilities,
                                         const void* request, uint32_t* length) {
    return logDrvProgress(capabilities, request, length);
}

uint32_t reqdata_checkReqParamLdiStart(const FeatureBits*,
                                       const FirmwareCapabilities* capabilities, void* request,
                                       uint32_t requestLength) {
    constexpr uint32_t kPatternLengthAt = 22, kHead = 534, kMaxPattern = 512;
    if (capabilities == nullptr || request == nullptr) return I2_RC_INVALID_PARAMETER;
    if (requestLength < kPatternLengthAt + 2) return I2_RC_INVALID_PARAMETER;
    if (readU32(request, 0) >= capabilities->fc_u16MaxLogDrv) return I2_RC_INVALID_LOGICAL_DRIVE_ID;
    uint32_t patternLength = readU16(request, kPatternLengthAt);
    if (patternLength > kMaxPattern) patternLength = kMaxPattern;
    if (kHead + patternLength > requestLength) return I2_RC_INVALID_PARAMETER;
    writeU16(request, kPatternLengthAt, static_cast<uint16_t>(patternLength));
    return I2_RC_NO_ERROR;
}

uint32_t reqdata_checkReqParamLdiOther(const FeatureBits*,
                                       const FirmwareCapabilities* capabilities,
                                       const void* request) {
    return logDrvControl(capabilities, request);
}

uint32_t reqdata_checkReqParamLdsStart(const FeatureBits*,
                                       const FirmwareCapabilities* capabilities,
                                       const void* request) {
    return logDrvControl(capabilities, request);
}

uint32_t reqdata_checkReqParamLdsStop(const FeatureBits*,
                                      const FirmwareCapabilities* capabilities,
                                      const void* request) {
    return logDrvControl(capabilities, request);
}

uint32_t reqdata_checkReqParamLdsPause(const FeatureBits*,
                                       const FirmwareCapabilities* capabilities,
                                       const void* request) {
    return logDrvControl(capabilities, request);
}

uint32_t reqdata_checkReqParamLdsResume(const FeatureBits*,
                                        const FirmwareCapabilities* capabilities,
                                        const void* request) {
    return logDrvControl(capabilities, request);
}

uint32_t reqdata_checkReqParamRcOther(const FeatureBits*,
                                      const FirmwareCapabilities* capabilities,
                                      const void* request) {
    return logDrvControl(capabilities, request);
}

uint32_t reqdata_checkReqParamSpareCheckProgress(const FeatureBits*,
                                                 const FirmwareCapabilities* capabilities,
                                                 const void* request, uint32_t* length) {
    if (capabilities == nullptr || request == nullptr || length == nullptr)
        return I2_RC_INVALID_PARAMETER;
    const uint32_t spareId = readU32(request, 0);
    if (spareId == kAll)
        return requireLength(kHeaderSize + 8 * uint64_t{capabilities->fc_u16MaxSpare}, length);
    if (spareId < capabilities->fc_u16FirstSpareId || spareId > capabilities->fc_u16LastSpareId)
        return I2_RC_INVALID_SPARE_ID;
    return requireLength(kHeaderSize + 8, length);
}

uint32_t reqdata_checkReqParamGetMigrationProg(const FeatureBits*,
                                               const FirmwareCapabilities* capabilities,
                                               const void* request, uint32_t* length) {
    if (capabilities == nullptr || request == nullptr || length == nullptr)
        return I2_RC_INVALID_PARAMETER;
    const uint32_t arrayId = readU32(request, 0);
    const uint32_t count = readU32(request, 4);
    const uint32_t arrays = capabilities->fc_u16MaxDiskArray;
    if (count < 1 || count > arrays) return I2_RC_INVALID_COUNT;
    if (arrayId != kAll && arrayId >= arrays) return I2_RC_INVALID_DISK_ARRAY_ID;
    const uint64_t needed = kHeaderSize + 160 * uint64_t{count};
    if (needed > *length) return I2_RC_INVALID_PARAMETER;
    *length = static_cast<uint32_t>(needed);
    return I2_RC_NO_ERROR;
}

}  // extern "C"
