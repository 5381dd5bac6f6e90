// Request checks of the settings writes.
#include "storage/decode/bytes.h"
#include "tidecore/result_codes.h"
#include "storage/decode/reqdata_common.h"
#include "tidecore/reqdata.h"

using namespace tidecore::decode;

namespace {

// n records of RECORDSIZE bytes, n - 1 below LIMIT (a count of 0 wraps and
// fails too); prepares the header.
uint32_t writeRecords(ObjectQueryRequest* request, void* data, uint32_t* length,
                      uint64_t recordSize, uint64_t limit) {
    const uint32_t n = request->oqr_u32Count;
    if (n == 0 || n - 1 >= limit) return I2_RC_INVALID_COUNT;
    const uint64_t dataSize = uint64_t{n} * recordSize;
    if (kHeaderSize + dataSize > *length) return I2_RC_BUFFER_IS_TOO_SMALL;
    prepareDataHeader(data, dataSize);
    *length = static_cast<uint32_t>(kHeaderSize + dataSize);
    return I2_RC_NO_ERROR;
}

// Records of RECORDSIZE bytes, each beginning with a u16 object id below LIMIT.
struct IdRecordRule {
    uint64_t recordSize;
    uint32_t tooManyCode;
    uint32_t badIdCode;
};

uint32_t writeIdRecords(ObjectQueryRequest* request, void* data, uint32_t* length,
                        uint64_t limit, const IdRecordRule& rule) {
    const uint32_t n = request->oqr_u32Count;
    if (n >= limit) return rule.tooManyCode;
    const uint64_t dataSize = uint64_t{n} * rule.recordSize;
    if (n == 0 || kHeaderSize + dataSize > *length) return I2_RC_INVALID_PARAMETER;
    const auto* records = static_cast<const uint8_t*>(data) + kHeaderSize;
    for (uint32_t i = 0; i < n; ++i)
        if (readU16(records, i * rule.recordSize) >= limit) return rule.badIdCode;
    request->oqr_u32StartId = readU16(records, 0);
    prepareDataHeader(data, dataSize);
    *length = static_cast<uint32_t>(kHeaderSize + dataSize);
    return I2_RC_NO_ERROR;
}

bool missing(const void* a, const void* b, const void* c, const void* d, const void* e) {
    return !a || !b || !c || !d || !e;
}

}  // namespace

extern "C" {

uint32_t reqdata_checkReqParamSetCtrlSettings(const FeatureBits* featureBits,
                                              const FirmwareCapabilities* capabilities,
                                              ObjectQueryRequest* request, void* data,
                                              uint32_t* length) {
    if (missing(featureBits, capabilities, request, data, length)) return I2_RC_INVALID_PARAMETER;
    uint32_t result;
    const uint64_t recordSize =
        ctrlSettingsRecordSize(*featureBits, *capabilities, request->oqr_u16PageCode, &result);
    if (result != I2_RC_NO_ERROR) return result;
    return writeRecords(request, data, length, recordSize, capabilities->fc_u8NumControllers);
}

uint32_t reqdata_checkReqParamSetPDSettings(const FeatureBits* featureBits,
                                            const FirmwareCapabilities* capabilities,
                                            ObjectQueryRequest* request, void* data,
                                            uint32_t* length) {
    if (missing(featureBits, capabilities, request, data, length)) return I2_RC_INVALID_PARAMETER;
    uint32_t result;
    const uint64_t recordSize = phyDrvSettingsRecordSize(request->oqr_u16PageCode, &result);
    if (result != I2_RC_NO_ERROR) return result;
    return writeRecords(request, data, length, recordSize, capabilities->fc_u16MaxPhyDrv);
}

uint32_t reqdata_checkReqParamSetLDSettings(const FeatureBits* featureBits,
                                            const FirmwareCapabilities* capabilities,
                                            ObjectQueryRequest* request, void* data,
                                            uint32_t* length) {
    if (missing(featureBits, capabilities, request, data, length)) return I2_RC_INVALID_PARAMETER;
    return writeIdRecords(request, data, length, capabilities->fc_u16MaxLogDrv,
                          {112, I2_RC_MAX_LOGICAL_DRIVES, I2_RC_INVALID_LOGICAL_DRIVE_ID});
}

uint32_t reqdata_checkReqParamSetArraySettings(const FeatureBits* featureBits,
                                               const FirmwareCapabilities* capabilities,
                                               ObjectQueryRequest* request, void* data,
                                               uint32_t* length) {
    if (missing(featureBits, capabilities, request, data, length)) return I2_RC_INVALID_PARAMETER;
    return writeIdRecords(request, data, length, capabilities->fc_u16MaxDiskArray,
                          {112, I2_RC_MAX_DISK_ARRAYS, I2_RC_INVALID_DISK_ARRAY_ID});
}

uint32_t reqdata_checkReqParamSetEnclSettings(const void* request, void* data, uint32_t* length) {
    if (request == nullptr || data == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    constexpr uint8_t kSettingsVersion = 4;
    constexpr uint64_t kFixedPart = 8;  // behind the header, before the entries
    if (*length < kHeaderSize + 2) return I2_RC_BUFFER_IS_TOO_SMALL;
    if (readU8(request, 1) != kSettingsVersion || readU8(data, kHeaderSize) != kSettingsVersion)
        return I2_RC_NOT_SUPPORTED;
    const uint64_t dataSize = kFixedPart + 2 * uint64_t{readU8(data, kHeaderSize + 1)};
    if (*length < kHeaderSize + dataSize) return I2_RC_BUFFER_IS_TOO_SMALL;
    prepareDataHeader(data, dataSize);
    *length = static_cast<uint32_t>(kHeaderSize + dataSize);
    return I2_RC_NO_ERROR;
}

uint32_t reqdata_checkReqParamGetEnclSettings(const void*, uint32_t*) { return I2_RC_NO_ERROR; }

}  // extern "C"
