// The event poller: sequence numbers per device, batches of events and the
// delivery filter.
#include "tidecore/event_notify.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "storage/api/event_reads.h"
#include "storage/decode/c_boundary.h"
#include "storage/decode/conf_file.h"
#include "storage/transport/transport_clock.h"
#include "tidecore/device_id.h"
#include "tidecore/event_strings.h"
#include "tidecore/i2_event_log.h"
#include "tidecore/result_buffer.h"
#include "tidecore/result_codes.h"
#include "tidecore/storage_client.h"

namespace tidecore {
namespace {

constexpr uint32_t kUnknown = 0xFFFFFFFFu;
constexpr uint32_t kBatch = 10;
constexpr uint32_t kBufferSize = RESULT_BUFFER_HEADER_SIZE + kBatch * EVENT_RECORD_SIZE;  // 704
constexpr uint32_t kSequenceModulo = 0x10000;
constexpr uint32_t kNoNewEvents = 256;
constexpr uint32_t kNoMemory = 257;
constexpr uint32_t kAbnormalCheckBelow = 3;
constexpr uint8_t kRuntimeLog = EVENT_LOCATION_RAM;
constexpr uint32_t kSession = 0;
constexpr const char* kAbnormalShutdown = "Last shutdown is abnormal";

struct DeviceEntry {
    uint32_t next = kUnknown;  // sequence number of the next event to deliver
    uint8_t valid = 0;
    DeviceId id = 0;
};

struct EventNotifyState {
    uint8_t* stopFlag = nullptr;
    ErrorHandler* log = nullptr;
    void* context = nullptr;
    EventNotifyCallback callback = nullptr;
    uint8_t* buffer = nullptr;
    uint32_t severityMask = 0;
    uint64_t classMask = 0;
    uint32_t interval = 0;
    uint32_t deviceCount = 0;
    DeviceEntry devices[EVENT_NOTIFY_MAX_DEVICES];
};

EventNotifyState ien;
uint8_t gbshutdownAbnormal = 0;
uint32_t gtimestamp = 0;

bool stopped() { return std::atomic_ref<uint8_t>(*ien.stopFlag).load(std::memory_order_acquire) != 0; }
void stop() { std::atomic_ref<uint8_t>(*ien.stopFlag).store(1, std::memory_order_release); }

ObjectQueryRequest eventRequest(uint32_t start, uint32_t count) {
    ObjectQueryRequest r{};
    r.oqr_u32StartId = start;
    r.oqr_u32Count = count;
    r.oqr_au8Caller[0] = kRuntimeLog;
    return r;
}

// Reads COUNT events from START into the event buffer; the number read.
uint32_t readBatch(DeviceId device, uint32_t start, uint32_t& records) {
    logInfoMsg(ien.log, "_getI2Event()...");
    logInfoMsg(ien.log, "_getI2Eventnumer().%d..", kBatch);
    records = 0;
    ObjectQueryRequest request = eventRequest(start, kBatch);
    uint32_t rc = i2_getEvents(device, kSession, &request, ien.buffer, kBufferSize);
    if (rc) {
        logErrMsg(ien.log, rc, " getEvents() failed.");
        return rc;
    }
    ResultBufferHeader header;
    std::memcpy(&header, ien.buffer, sizeof header);
    const uint64_t length = uint64_t{header.rbh_u32DataSize} + RESULT_BUFFER_HEADER_SIZE;
    if (length > kBufferSize) return I2_RC_BUFFER_IS_TOO_SMALL;
    return decod_getBufferCountEventInfo(ien.buffer, static_cast<uint32_t>(length), &records);
}

EventRecord recordAt(uint32_t index) {
    EventRecord r;
    std::memcpy(&r, ien.buffer + RESULT_BUFFER_HEADER_SIZE + index * EVENT_RECORD_SIZE, sizeof r);
    return r;
}

// The delivery filter, then the callback.
uint32_t offer(const DeviceEntry& entry, const EventRecord& event, uint32_t result) {
    logInfoMsg(ien.log, "_sendEvent()...");
    const bool wanted = (ien.severityMask >> (event.evt_Severity % 32) & 1u) &&
                        (ien.classMask >> (event.er_u16EventClass % 64) & 1u);
    if (!wanted) return result;
    result = ien.callback(ien.context, entry.id, &event);
    logInfoMsg(ien.log, "sendNotification() lastSeqNo=%d severith=%d", event.evt_SequenceNumber, event.evt_Severity);
    return result;
}

// True when the ring from FIRST to LAST (modulo 0x10000) holds SEQUENCE.
bool ringHolds(uint32_t first, uint32_t last, uint32_t sequence) {
    if (sequence >= kSequenceModulo) return false;
    return first <= last ? sequence >= first && sequence <= last : sequence >= first || sequence <= last;
}

// Works out ENTRY's next sequence number from the runtime log's statistics.
uint32_t calculateSeqNum(DeviceEntry& entry, DeviceId device) {
    logInfoMsg(ien.log, "_calculateSeqNum()...");
    LocationStats stats{};
    if (uint32_t rc = readLocationStats(device, kSession, kRuntimeLog, stats)) return rc;
    const uint32_t first = stats.first, last = stats.last;
    if (gbshutdownAbnormal) {
        entry.next = first;
        gbshutdownAbnormal = 0;
        return I2_RC_NO_ERROR;
    }
    if ((last + 1) % kSequenceModulo == entry.next) {
        logInfoMsg(ien.log, "_calculateSeqNum() - no new events");
        return kNoNewEvents;
    }
    logInfoMsg(ien.log, "_calculateSeqNum() - events%d", static_cast<int>(entry.next));
    // Unknown, or fallen out of the ring (the device dropped those events):
    // go on from the oldest event held.
    if (entry.next == kUnknown || !ringHolds(first, last, entry.next)) entry.next = first;
    return I2_RC_NO_ERROR;
}

// The first host adapter's first event telling of an abnormal shutdown with
// a time stamp not seen before restarts the numbers at the oldest event.
// While the number is still unknown the poller starts at the oldest event
// anyway: a shutdown event found then is only noted, so the boot's events
// are not delivered a second time in the next pass.
void checkShutdownAbnormal() {
    logInfoMsg(ien.log, "_shutdownAbnormal()...");
    const bool unknown = ien.devices[0].next == kUnknown;
    if (ien.devices[0].next > kAbnormalCheckBelow && !unknown) return;
    uint32_t records = 0;
    if (readBatch(ien.devices[0].id, 0, records) != I2_RC_NO_ERROR || records == 0) return;
    const EventRecord first = recordAt(0);
    char text[128] = {};
    uint32_t size = sizeof text;
    const uint32_t id = uint32_t{first.er_u16EventClass} << 16 | first.er_u16EventCode;
    if (getEvtStrDesc(id, text, &size, "English") == I2_RC_NO_ERROR && std::strcmp(text, kAbnormalShutdown) == 0 &&
        first.er_u32TimeStamp != gtimestamp) {
        gbshutdownAbnormal = unknown ? 0 : 1;
        gtimestamp = first.er_u32TimeStamp;
    }
}

// One device's batches of this pass.
uint32_t pollDevice(DeviceEntry& entry, uint32_t result) {
    bool examinedAny = false;
    uint32_t last = 0;
    while (!stopped()) {
        uint32_t records = 0;
        if (uint32_t rc = readBatch(entry.id, entry.next, records)) {
            result = rc;  // what was examined before still counts below
            break;
        }
        if (records == 0) break;
        bool examined = false;
        for (uint32_t i = 0; i < records && !stopped(); ++i) {
            const EventRecord event = recordAt(i);
            const uint16_t sequence = event.evt_SequenceNumber;
            if (sequence < (entry.next & 0xFFFFu) || (examinedAny && sequence == last)) continue;
            result = offer(entry, event, result);
            entry.next = sequence;
            last = sequence;
            examinedAny = examined = true;
        }
        if (records < kBatch || !examined) break;
    }
    if (examinedAny) entry.next = (last + 1) % kSequenceModulo;
    return result;
}

// The pass of the test mode: every made-up event once, then the stop flag.
uint32_t testPass(uint32_t result) {
    DeviceEntry& entry = ien.devices[0];
    entry.valid = 1;
    ien.severityMask = 0xFFFFFFFFu;
    ien.classMask = ~uint64_t{0};
    bool havePrevious = false;
    uint16_t previous = 0;
    while (!stopped()) {
        uint32_t records = 0;
        if (uint32_t rc = readBatch(entry.id, entry.next, records)) return rc;
        for (uint32_t i = 0; i < records; ++i) {
            const EventRecord event = recordAt(i);
            if (havePrevious && event.evt_SequenceNumber == previous) continue;
            result = offer(entry, event, result);
            previous = event.evt_SequenceNumber;
            havePrevious = true;
        }
        if (records) entry.next = recordAt(records - 1).evt_SequenceNumber + 1u;
        if (records < kBatch) stop();
    }
    return result;
}

uint32_t pass(uint32_t result) {
    uint32_t adapters = 0, subsystems = 0;
    if (uint32_t rc = i2_getNumberOfHBA(&adapters)) {
        result = rc;
        adapters = 0;
    }
    if (uint32_t rc = i2_getNumberOfSubsystem(&subsystems); rc == I2_RC_NO_ERROR) {
        ien.deviceCount = std::min<uint32_t>(adapters + subsystems, EVENT_NOTIFY_MAX_DEVICES);
    } else {
        result = rc;
    }
    adapters = std::min(adapters, ien.deviceCount);

    for (uint32_t i = 0; i < adapters; ++i) {
        DeviceEntry& entry = ien.devices[i];
        entry.valid = 0;
        checkShutdownAbnormal();
        const DeviceId device = makeDeviceId(0, static_cast<uint16_t>(i));
        result = calculateSeqNum(entry, device);
        if (result == I2_RC_NO_ERROR) {
            entry.id = device;
            entry.valid = 1;
        }
    }
    for (uint32_t i = adapters; i < ien.deviceCount; ++i) {
        DeviceEntry& entry = ien.devices[i];
        entry.valid = 0;
        const DeviceId device = makeDeviceId(static_cast<uint16_t>(i - adapters + 1), 0);
        result = calculateSeqNum(entry, device);
        if (result == I2_RC_NO_ERROR) {
            entry.id = device;
            entry.valid = 1;
        }
    }
    for (uint32_t i = 0; i < ien.deviceCount && !stopped(); ++i) {
        DeviceEntry& entry = ien.devices[i];
        if (!entry.valid && entry.next != 0) continue;
        result = pollDevice(entry, result);
    }
    return result;
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t initializeEventNotify(const EventNotifyParams* params) {
    if (!params || !params->enp_pu8StopFlag) return I2_RC_INVALID_PARAMETER;
    std::free(ien.buffer);
    ien = EventNotifyState{};
    gbshutdownAbnormal = 0;
    gtimestamp = 0;
    ien.stopFlag = params->enp_pu8StopFlag;
    ien.log = params->enp_pErrorHandler;
    ien.context = params->enp_pContext;
    ien.callback = params->enp_pCallback;
    ien.severityMask = params->enp_Subscription.es_u32SeverityMask;
    ien.classMask = params->enp_Subscription.es_u64ClassMask;
    ien.interval = params->enp_u32PollInterval;
    ien.buffer = static_cast<uint8_t*>(std::malloc(kBufferSize));
    return ien.buffer ? I2_RC_NO_ERROR : kNoMemory;
}

uint32_t listenForEvent(void) {
    return tidecore::cBoundary([&]() -> uint32_t {
        if (!ien.buffer || !ien.callback || !ien.stopFlag) return I2_RC_EVENT_POLLER_NOT_READY;
        logInfoMsg(ien.log, "listenForEvent()...");
        uint32_t result = I2_RC_NO_ERROR;
        while (!stopped()) {
            for (uint32_t s = 0; s < ien.interval; ++s) {
                transportClock().sleepFor(std::chrono::seconds(1));
                if (stopped()) return result;
            }
            result = decode::fakeEventsSwitchedOn() ? testPass(result) : pass(result);
        }
        return result;
    });
}

void finalizeEventNotify(void) {
    std::free(ien.buffer);
    ien.buffer = nullptr;
}

void combineEventSubscription(EventSubscription* target, const EventSubscription* source) {
    if (!target || !source) return;
    target->es_u32SeverityMask |= source->es_u32SeverityMask;
    target->es_u64ClassMask |= source->es_u64ClassMask;
}

void copyEventSubscription(EventSubscription* target, const EventSubscription* source) {
    if (target && source) *target = *source;
}

}  // extern "C"
