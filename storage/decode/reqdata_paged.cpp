// Request checks of the paged object queries.
#include <algorithm>

#include "tidecore/result_codes.h"
#include "storage/decode/reqdata_common.h"
#include "tidecore/decode_capability.h"
#include "tidecore/reqdata.h"

using namespace tidecore::decode;

namespace {

constexpr uint32_t kAllPages = 255;

bool missing(const void* a, const void* b, const void* c, const void* d) {
    return a == nullptr || b == nullptr || c == nullptr || d == nullptr;
}

// Fixed records of RECORDSIZE bytes, ids below the limit in LIMIT.
uint32_t fixedRecordCheck(const FeatureBits* featureBits, const FirmwareCapabilities* capabilities,
                          ObjectQueryRequest* request, uint32_t* length, uint64_t recordSize,
                          uint16_t FirmwareCapabilities::*limit) {
    if (missing(featureBits, capabilities, request, length)) return I2_RC_INVALID_PARAMETER;
    return clampToBuffer(recordSize, capabilities->*limit, request, length);
}

}  // namespace

extern "C" {

uint32_t reqdata_checkReqParamCtrlInfo(const FeatureBits* featureBits,
                                       const FirmwareCapabilities* capabilities,
                                       ObjectQueryRequest* request, uint32_t* length) {
    if (missing(featureBits, capabilities, request, length)) return I2_RC_INVALID_PARAMETER;
    const uint64_t controllers = capabilities->fc_u8NumControllers;
    const uint64_t items = capabilities->fc_u8CtrlPageItems;
    uint64_t recordSize;
    switch (request->oqr_u16PageCode) {
        case 0:
            recordSize = 1048;
            break;
        case 1:
            recordSize = 144;
            break;
        case 2:
            recordSize = 400;
            break;
        case 3:
            recordSize = 264;
            break;
        case 4:
            if (!decod_isHostInterface(featureBits, kAnyHostInterface))
                return I2_RC_COMMAND_NOT_SUPPORTED_BY_PRODUCT;
            recordSize = 24 + 176 * uint64_t{capabilities->fc_u8NumHostPorts};
            break;
        case 5:
        case 7:
            if (items == 0) {
                // Nothing to size the pages by: the caller's length stands.
                if (request->oqr_u32StartId >= controllers) return I2_RC_INVALID_START_ID;
                if (request->oqr_u32Count == 0) return I2_RC_INVALID_COUNT;
                return I2_RC_NO_ERROR;
            }
            recordSize = 20 + 228 * items;
            break;
        case kAllPages:
            recordSize = 2680;
            break;
        default:
            return I2_RC_INVALID_PARAMETER;
    }
    return clampToBuffer(recordSize, controllers, request, length);
}

uint32_t reqdata_checkReqParamGetCtrlSettings(const FeatureBits* featureBits,
                                              const FirmwareCapabilities* capabilities,
                                              ObjectQueryRequest* request, uint32_t* length) {
    if (missing(featureBits, capabilities, request, length)) return I2_RC_INVALID_PARAMETER;
    uint32_t result;
    const uint64_t recordSize =
        ctrlSettingsRecordSize(*featureBits, *capabilities, request->oqr_u16PageCode, &result);
    if (result != I2_RC_NO_ERROR) return result;
    return clampToBuffer(recordSize, capabilities->fc_u8NumControllers, request, length);
}

uint32_t reqdata_checkReqParamPhyDrvInfo(const FeatureBits* featureBits,
                                         const FirmwareCapabilities* capabilities,
                                         ObjectQueryRequest* request, uint32_t* length) {
    if (missing(featureBits, capabilities, request, length)) return I2_RC_INVALID_PARAMETER;
    uint64_t recordSize;
    switch (request->oqr_u16PageCode) {
        case 0:
            recordSize = 264;
            break;
        case 1:
        case 3:
            recordSize = 128;
            break;
        case kAllPages:
            recordSize = 392;
            break;
        default:
            return I2_RC_INVALID_PARAMETER;
    }
    return clampToBuffer(recordSize, capabilities->fc_u16MaxPhyDrv, request, length);
}

uint32_t reqdata_checkReqParamGetPDSettings(const FeatureBits* featureBits,
                                            const FirmwareCapabilities* capabilities,
                                            ObjectQueryRequest* request, uint32_t* length) {
    if (missing(featureBits, capabilities, request, length)) return I2_RC_INVALID_PARAMETER;
    uint32_t result;
    const uint64_t recordSize = phyDrvSettingsRecordSize(request->oqr_u16PageCode, &result);
    if (result != I2_RC_NO_ERROR) return result;
    return clampToBuffer(recordSize, capabilities->fc_u16MaxPhyDrv, request, length);
}

uint32_t reqdata_checkReqParamLogDrvInfo(const FeatureBits* featureBits,
                                         const FirmwareCapabilities* capabilities,
                                         ObjectQueryRequest* request, uint32_t* length) {
    return fixedRecordCheck(featureBits, capabilities, request, length, 200,
                            &FirmwareCapabilities::fc_u16MaxLogDrv);
}

uint32_t reqdata_checkReqParamGetLDSettings(const FeatureBits* featureBits,
                                            const FirmwareCapabilities* capabilities,
                                            ObjectQueryRequest* request, uint32_t* length) {
    return fixedRecordCheck(featureBits, capabilities, request, length, 112,
                            &FirmwareCapabilities::fc_u16MaxLogDrv);
}

uint32_t reqdata_checkReqParamGetArrayInfo(const FeatureBits* featureBits,
                                           const FirmwareCapabilities* capabilities,
                                           ObjectQueryRequest* request, uint32_t* length) {
    return fixedRecordCheck(featureBits, capabilities, request, length, 184,
                            &FirmwareCapabilities::fc_u16MaxDiskArray);
}

uint32_t reqdata_checkReqParamGetArraySettings(const FeatureBits* featureBits,
                                               const FirmwareCapabilities* capabilities,
                                               ObjectQueryRequest* request, uint32_t* length) {
    if (missing(featureBits, capabilities, request, length)) return I2_RC_INVALID_PARAMETER;
    return clampToBuffer(108 + 2 * uint64_t{capabilities->fc_u16MaxArraysPerSpare},
                         2 * uint64_t{capabilities->fc_u16MaxDiskArray}, request, length);
}

uint32_t reqdata_checkReqParamSpareInfo(const FeatureBits* featureBits,
                                        const FirmwareCapabilities* capabilities,
                                        ObjectQueryRequest* request, uint32_t* length) {
    if (missing(featureBits, capabilities, request, length)) return I2_RC_INVALID_PARAMETER;
    // Spare ids start at the first spare id; the clamp counts from there.
    const uint32_t startId = request->oqr_u32StartId;
    const uint32_t firstSpare = capabilities->fc_u16FirstSpareId;
    if (startId < firstSpare) return I2_RC_INVALID_START_ID;
    request->oqr_u32StartId = startId - firstSpare;
    const uint32_t result = clampToBuffer(
        192 + 4 * uint64_t{capabilities->fc_u16MaxArraysPerSpare}, capabilities->fc_u16MaxSpare,
        request, length);
    request->oqr_u32StartId = startId;
    return result;
}

uint32_t reqdata_checkReqParamDiskArrayConfig(const FeatureBits* featureBits,
                                              const FirmwareCapabilities* capabilities,
                                              ObjectQueryRequest* request, uint32_t* length) {
    if (missing(featureBits, capabilities, request, length)) return I2_RC_INVALID_PARAMETER;
    // The largest configuration of one disk array: every logical drive over
    // every drive with its axles, the drive entries and the array's lists.
    const uint64_t drives = capabilities->fc_u16MaxPhyDrvPerArray;
    const uint64_t axles = std::min<uint64_t>(capabilities->fc_u16MaxAxles, drives);
    const uint64_t recordSize =
        capabilities->fc_u16MaxLogDrv * (48 * drives + 24 * axles + 136) + 76 * drives +
        4 * uint64_t{capabilities->fc_u16MaxArrayListWords} + 116;
    const uint32_t result =
        clampToBuffer(recordSize, capabilities->fc_u16MaxDiskArray, request, length);
    return result == I2_RC_BUFFER_IS_TOO_SMALL ? I2_RC_NO_ERROR : result;
}

uint32_t reqdata_checkReqParamAllSpareInfo(const FeatureBits* featureBits,
                                           const FirmwareCapabilities* capabilities,
                                           uint32_t* length) {
    if (missing(featureBits, capabilities, length, length)) return I2_RC_INVALID_PARAMETER;
    const uint64_t recordSize = 192 + 4 * uint64_t{capabilities->fc_u16MaxArraysPerSpare};
    return requireLength(kHeaderSize + capabilities->fc_u16MaxSpare * recordSize, length);
}

}  // extern "C"
