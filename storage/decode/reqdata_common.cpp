// Shared steps of the request checks.
#include "storage/decode/reqdata_common.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "storage/decode/bytes.h"
#include "tidecore/result_codes.h"
#include "tidecore/decode_capability.h"

namespace tidecore::decode {

uint32_t clampToBuffer(uint64_t recordSize, uint64_t limit, ObjectQueryRequest* request,
                       uint32_t* length) {
    if (request->oqr_u32StartId >= limit) return I2_RC_INVALID_START_ID;
    if (request->oqr_u32Count == 0) return I2_RC_INVALID_COUNT;
    if (recordSize == 0) return I2_RC_PROGRAM_ERROR;
    if (*length < kHeaderSize || *length - kHeaderSize < recordSize) return I2_RC_BUFFER_IS_TOO_SMALL;
    const uint64_t count = std::min({uint64_t{request->oqr_u32Count},
                                     limit - request->oqr_u32StartId,
                                     (*length - kHeaderSize) / recordSize});
    request->oqr_u32Count = static_cast<uint32_t>(count);
    *length = static_cast<uint32_t>(kHeaderSize + count * recordSize);
    return I2_RC_NO_ERROR;
}

void prepareDataHeader(void* data, uint64_t size) {
    std::memset(data, 0, kHeaderSize);
    writeU32(data, offsetof(ResultBufferHeader, rbh_u32TotalSize), static_cast<uint32_t>(size));
    writeU32(data, offsetof(ResultBufferHeader, rbh_u32DataSize), static_cast<uint32_t>(size));
}

uint32_t requireLength(uint64_t needed, uint32_t* length) {
    if (*length < needed) return I2_RC_BUFFER_IS_TOO_SMALL;
    *length = static_cast<uint32_t>(needed);
    return I2_RC_NO_ERROR;
}

uint64_t ctrlSettingsRecordSize(const FeatureBits& featureBits,
                                const FirmwareCapabilities& capabilities, uint32_t page,
                                uint32_t* result) {
    *result = I2_RC_NO_ERROR;
    switch (page) {
        case 0:
            return 384;
        case 3:
            return 264;
        case 4:
            if (!decod_isHostInterface(&featureBits, kAnyHostInterface)) break;
            return 8 + 152 * uint64_t{capabilities.fc_u8NumHostPorts};
        case 5:
        case 7:
            if (capabilities.fc_u8CtrlPageItems == 0) break;
            return 8 + 144 * uint64_t{capabilities.fc_u8CtrlPageItems};
        case 6:
            return 56;
        default:
            *result = I2_RC_INVALID_PAGE_CODE;
            return 0;
    }
    *result = I2_RC_COMMAND_NOT_SUPPORTED_BY_PRODUCT;
    return 0;
}

uint64_t phyDrvSettingsRecordSize(uint32_t page, uint32_t* result) {
    static constexpr uint64_t kSizes[] = {88, 40, 54, 72, 73};
    if (page >= std::size(kSizes)) {
        *result = I2_RC_INVALID_PAGE_CODE;
        return 0;
    }
    *result = I2_RC_NO_ERROR;
    return kSizes[page];
}

}  // namespace tidecore::decode
