// The event log reads: from a sequence number, from the oldest event, the
// last events, and the test mode that makes records of the event
// definitions.
#include "storage/api/event_reads.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "storage/api/client_access.h"
#include "storage/api/query_command.h"
#include "storage/decode/c_boundary.h"
#include "storage/decode/conf_file.h"
#include "tidecore/decode_event.h"
#include "tidecore/event_strings.h"
#include "tidecore/i2_event_log.h"
#include "tidecore/result_codes.h"

namespace tidecore {
namespace {

constexpr uint32_t kStatsLength = 128;
constexpr size_t kStatsFirstAt = 64, kStatsLastAt = 68, kStatsHeldAt = 72;
constexpr uint32_t kSequenceModulo = 0x10000;
constexpr uint32_t kNoStart = 0xFFFFFFFFu;
constexpr uint32_t kFakeDefaultCount = 10;
constexpr uint32_t kFakeClearedBytes = RESULT_BUFFER_HEADER_SIZE + 10 * EVENT_RECORD_SIZE;
constexpr uint16_t kSpareCheckClass = 29;
constexpr uint16_t kSpareCheckDeviceId = 256;
constexpr const char* kLanguage = "English";

// One made-up record per event definition, from the request's start.
uint32_t fakeEvents(const ObjectQueryRequest& request, void* buffer, uint32_t length) {
    if (length < RESULT_BUFFER_HEADER_SIZE + EVENT_RECORD_SIZE) return I2_RC_BUFFER_IS_TOO_SMALL;
    initEvtStrLib();
    uint8_t loaded = 0;
    const char* error = nullptr;
    if (uint32_t rc = getEvtStrLibStatus(&loaded, &error, kLanguage)) return rc;
    const EvtCus* image = getEvtCusAll(kLanguage);
    if (!image) return I2_RC_NO_ERROR;

    const uint32_t start = request.oqr_u32StartId == kNoStart ? 0 : request.oqr_u32StartId;
    const uint32_t defined = image->ec_u16EventCount;
    const uint32_t wanted = request.oqr_u32Count == 0 ? kFakeDefaultCount : std::min(request.oqr_u32Count, defined);
    const uint32_t available = start >= defined ? 0 : std::min(wanted, defined - start);
    const uint32_t fit = (length - RESULT_BUFFER_HEADER_SIZE) / EVENT_RECORD_SIZE;
    const uint32_t written = std::min(available, fit);

    auto* bytes = static_cast<uint8_t*>(buffer);
    std::memset(bytes, 0, std::min(length, kFakeClearedBytes));
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    for (uint32_t i = 0; i < written; ++i) {
        const EventDefinition& def = image->ec_aDefinitions[start + i];
        EventRecord record{};
        record.er_u32TimeStamp = now;
        record.er_u32EventId = def.ed_u32EventId;
        record.er_u16EventCode = def.ed_u16Code;
        record.er_u16EventClass = def.ed_u16Class;
        record.evt_Severity = def.ed_u8Severity;
        record.evt_SequenceNumber = static_cast<uint16_t>(start + i);
        record.er_u16DeviceId = def.ed_u16Class == kSpareCheckClass ? kSpareCheckDeviceId : 0;
        std::memcpy(bytes + RESULT_BUFFER_HEADER_SIZE + i * EVENT_RECORD_SIZE, &record, sizeof record);
    }
    if (written) {
        ResultBufferHeader header{};
        header.rbh_u32TotalSize = RESULT_BUFFER_HEADER_SIZE + EVENT_RECORD_SIZE * written;
        header.rbh_u32DataSize = EVENT_RECORD_SIZE * written;
        std::memcpy(bytes, &header, sizeof header);
    }
    return I2_RC_NO_ERROR;
}

uint32_t checkCall(const ObjectQueryRequest* request, const void* buffer) {
    if (uint32_t rc = ii2_assertI2ClientInitialized()) return rc;
    return request && buffer ? I2_RC_NO_ERROR : I2_RC_INVALID_PARAMETER;
}

// The first and last events: the checks, the statistics of the request's
// location, the start and count that PLACE derives from them, the read.
template <typename Place>
uint32_t readFromStats(uint64_t device, uint32_t session, ObjectQueryRequest* request, void* buffer,
                       uint32_t length, Place place) {
    ClientLease client;  // one client for both reads
    if (!client) return I2_RC_NOT_INITIALIZED;
    if (uint32_t rc = checkCall(request, buffer)) return rc;
    LocationStats stats{};
    if (uint32_t rc = readLocationStats(device, session, request->oqr_au8Caller[0], stats)) return rc;
    const EventWindow window = place(stats, request->oqr_u32Count);
    request->oqr_u32StartId = window.start;
    request->oqr_u32Count = window.count;
    return _getFwEvents(device, session, request, buffer, length);
}

}  // namespace

uint32_t readLocationStats(uint64_t device, uint32_t session, uint8_t location, LocationStats& stats) {
    ObjectQueryRequest statsRequest{};
    statsRequest.oqr_au8Caller[0] = location;
    uint8_t reply[kStatsLength] = {};
    if (uint32_t rc = i2_getEventLocationStats(device, session, &statsRequest, reply, sizeof reply)) return rc;
    stats = {requestU32(reply, kStatsFirstAt), requestU32(reply, kStatsLastAt), requestU32(reply, kStatsHeldAt)};
    return I2_RC_NO_ERROR;
}

uint32_t _getFwEvents(uint64_t device, uint32_t session, ObjectQueryRequest* request, void* buffer, uint32_t length) {
    if (!request || !buffer) return I2_RC_INVALID_PARAMETER;
    const QueryCommand& c = queryCommand(Cmd::getEvents);
    if (uint32_t rc = c.check(nullptr, nullptr, request, buffer, &length)) return rc;
    const CallArgs args{device, session, request, 0, buffer, length};
    FirmwareCommandBlock block{};
    fcb_setOpcode(&block, c.opcode);
    fillBlock(block, c.layout, args, c.flags);
    const uint32_t rc = sendQueryBlock(c, args, block, c.data, buffer, length);
    if (rc)
        logErrMsg(clientLogger(), rc,
                  "i2_getEvents(), icc_sendFwIoctlRequest(ls_piicI2Client->iic_piccCommunicator, () failed");
    return rc;
}

EventWindow lastEventsWindow(uint32_t first, uint32_t last, uint32_t held, uint32_t count) {
    if (count >= held) return {first, held};
    const uint32_t start = count <= last ? last - count + 1 : last - count + kSequenceModulo + 1;
    return {start % kSequenceModulo, count};
}

}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t i2_getEvents(uint64_t device, uint32_t session, ObjectQueryRequest* request, void* buffer,
                      uint32_t length) {
    return tidecore::cBoundary([&]() -> uint32_t {
        if (uint32_t rc = checkCall(request, buffer)) return rc;
        if (decode::fakeEventsSwitchedOn()) return fakeEvents(*request, buffer, length);
        return _getFwEvents(device, session, request, buffer, length);
    });
}

uint32_t i2_getFirstEvents(uint64_t device, uint32_t session, ObjectQueryRequest* request, void* buffer,
                           uint32_t length) {
    return tidecore::cBoundary([&]() -> uint32_t {
        return readFromStats(device, session, request, buffer, length, [](const LocationStats& stats, uint32_t count) {
            return EventWindow{stats.first, std::min(count, stats.held)};
        });
    });
}

uint32_t i2_getLastEvents(uint64_t device, uint32_t session, ObjectQueryRequest* request, void* buffer,
                          uint32_t length) {
    return tidecore::cBoundary([&]() -> uint32_t {
        return readFromStats(device, session, request, buffer, length, [](const LocationStats& stats, uint32_t count) {
            return lastEventsWindow(stats.first, stats.last, stats.held, count);
        });
    });
}

}  // extern "C"
