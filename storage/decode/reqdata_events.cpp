// Request checks of the event reads and the event settings.
#include <algorithm>

#include "tidecore/result_codes.h"
#include "storage/decode/reqdata_common.h"
#include "tidecore/decode_event.h"
#include "tidecore/reqdata.h"

using namespace tidecore::decode;

namespace {

constexpr uint64_t kEventRecordSize = 64;
constexpr uint32_t kMaxRamEvents = 1024;
constexpr uint64_t kEventInfoRecordSize = 16;
constexpr uint32_t kMaxEventInfoCount = 255;

// The length an event settings transfer of COUNT records needs.
uint32_t eventInfoLength(const ObjectQueryRequest& request, uint32_t length, uint64_t* needed) {
    // The count is tested before the length, so a count of 0 or 256 gives the count code however
    // small the buffer is. Three records need 64 + 3 x 16 = 112 bytes. The needed size is set only
    // once the count has passed.
    const uint32_t count = request.oqr_u32Count;
    if (count < 1 || count > kMaxEventInfoCount) return I2_RC_INVALID_COUNT;
    *needed = kHeaderSize + kEventInfoRecordSize * count;
    return *needed > length ? I2_RC_BUFFER_IS_TOO_SMALL : I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

uint32_t reqdata_checkReqParamGetEvents(ObjectQueryRequest* request, uint32_t* length) {
    if (request == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    const uint8_t location = request->oqr_au8Caller[0];
    if (const uint32_t result = decod_validateEventLocation(location)) return result;
    // One whole record must fit, so buffers below 128 bytes are refused even if no events are
    // asked for.
    if (*length < kHeaderSize + kEventRecordSize) return I2_RC_BUFFER_IS_TOO_SMALL;
    // The count is reduced to what fits instead of being refused. With 1000 bytes and 100 events
    // asked for, (1000 - 64) / 64 gives 14, and the length becomes 960. A count of 0 passes and
    // leaves the header alone.
    uint64_t count = std::min<uint64_t>(request->oqr_u32Count,
                                        (*length - kHeaderSize) / kEventRecordSize);
    if (location == EVENT_LOCATION_RAM) count = std::min<uint64_t>(count, kMaxRamEvents);
    request->oqr_u32Count = static_cast<uint32_t>(count);
    *length = static_cast<uint32_t>(kHeaderSize + kEventRecordSize * count);
    return I2_RC_NO_ERROR;
}

uint32_t reqdata_checkReqParamGetEventInfo(const ObjectQueryRequest* request, uint32_t* length) {
    if (request == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    uint64_t needed;
    if (const uint32_t result = eventInfoLength(*request, *length, &needed)) return result;
    *length = static_cast<uint32_t>(needed);
    return I2_RC_NO_ERROR;
}

uint32_t reqdata_checkReqParamSetEventInfo(const ObjectQueryRequest* request, void* data,
                                           uint32_t* length) {
    if (request == nullptr || data == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    uint64_t needed;
    if (const uint32_t result = eventInfoLength(*request, *length, &needed)) return result;
    // The header is written only after the length check has shown that the buffer holds it. Its
    // size field leaves out the header itself.
    prepareDataHeader(data, needed - kHeaderSize);
    *length = static_cast<uint32_t>(needed);
    return I2_RC_NO_ERROR;
}

}  // extern "C"
