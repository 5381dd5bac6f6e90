// Logical drive information and settings records and the status derived from
// a logical drive's status word.
#include "storage/decode/status_list.h"
#include "storage/decode/reply_walk.h"
#include "tidecore/decode_controller.h"
#include "tidecore/decode_logdrv.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;
using namespace tidecore::decode::op_status;

namespace {

// The top byte holds the state and bits 8 to 15 the activity, so the two are read independently.
// With 0x02000100, state is 2 and activity is 1.
uint32_t state(uint32_t status) { return status >> 24; }
uint32_t activity(uint32_t status) { return (status >> 8) & 0xFFu; }

// Splits one status word into three slots: 0 for the state, 1 for the running activity, 2 for a
// single flag. Both text functions and decod_getLogDrvOpStatus start from this split.
void statusSlots(uint32_t status, uint16_t* slots) {
    // Callers pass uninitialised arrays, and slots 1 and 2 may get no value below, so clearing has
    // to come first.
    clearStatusSlots(slots, DECOD_STATUS_SLOTS);
    switch (state(status)) {
        case 1: slots[0] = kOk; break;
        case 2: slots[0] = kCritical; break;
        case 4: slots[0] = kDegraded; break;
        // State 0 and every unlisted value land here, so slot 0 ends up with a real status
        // whatever the word holds.
        default: slots[0] = kOffline; break;
    }
    // Slot 2 has room for one flag, so the order of these tests is a priority: transport ready
    // hides a missing watermark, which in turn hides PFA.
    if (status & LOGDRV_STATUS_TRANSPORT_READY)
        slots[2] = kTransportReady;
    else if (status & LOGDRV_STATUS_MISSING_WATERMARK)
        slots[2] = kMissingWatermark;
    else if (status & LOGDRV_STATUS_PFA)
        slots[2] = kPfa;
    switch (activity(status)) {
        case 1: slots[1] = kRebuilding; break;
        case 4: slots[1] = kInitializing; break;
        case 5: slots[1] = kRedundancyChecking; break;
        case 6: slots[1] = kSynchronizing; break;
        case 8: slots[1] = kMigrationRunning; break;
        case 10: slots[1] = kPartialSyncing; break;
        default: break;
    }
}

}  // namespace

extern "C" {

uint32_t decod_getBufferCountLogDrvInfo(const void* buffer, uint32_t bufferSize,
                                        uint32_t* count) {
    return countFixedRecords(buffer, bufferSize, LOGDRV_INFO_RECORD_SIZE, false, count);
}

uint32_t decod_locateBufferLogDrvInfo(const void* buffer, uint32_t bufferSize, uint16_t id,
                                      const uint8_t** record) {
    return locateFixedRecord(buffer, bufferSize, LOGDRV_INFO_RECORD_SIZE, 0, id,
                             {I2_RC_LOGICAL_DRIVE_NOT_FOUND, false}, record);
}

// Works like the information lookup above, but with the settings record size and the general
// not-found code instead of the logical drive one.
uint32_t decod_locateBufferLogDrvSettings(const void* buffer, uint32_t bufferSize, uint16_t id,
                                          const uint8_t** record) {
    return locateFixedRecord(buffer, bufferSize, LOGDRV_SETTINGS_RECORD_SIZE, 0, id,
                             {I2_RC_NOT_FOUND, false}, record);
}

uint32_t decod_getLogDrvOpStatus(uint32_t status, uint16_t* slots, uint32_t* slotCount) {
    if (slots == nullptr || slotCount == nullptr) return I2_RC_INVALID_PARAMETER;
    statusSlots(status, slots);
    *slotCount = DECOD_STATUS_SLOTS;
    return I2_RC_NO_ERROR;
}

// Reduces the three slots to one text. State 1 with activity 1 and none of the three flags gives
// slots OK and Rebuilding, and Rebuilding is shown.
int decod_getStringLogDrvOpStatus(char* dst, uint32_t status) {
    uint16_t slots[DECOD_STATUS_SLOTS];
    statusSlots(status, slots);
    uint16_t chosen = slots[0];
    // Transport ready is tested before the state, so it is shown even for an offline drive.
    if (slots[2] == kTransportReady) {
        chosen = slots[2];
    } else if (slots[0] == kOk) {
        // An OK state is the least informative, so an activity replaces it first and a flag only
        // when there is no activity.
        if (slots[1] != DECOD_NO_STATUS)
            chosen = slots[1];
        else if (slots[2] != DECOD_NO_STATUS)
            chosen = slots[2];
    } else if (slots[1] == kRebuilding && (slots[0] == kDegraded || slots[0] == kCritical)) {
        // For a degraded or critical drive only a rebuild displaces the state. With state 2 and
        // activity 4 the choice stays Critical, not Initializing.
        chosen = slots[1];
    }
    return statusText(dst, chosen);
}

// Hands over all the slots instead of choosing one, so a state, an activity and a flag can be
// reported together.
int decod_getStringLogDrvOpStatusEx(char* dst, uint32_t status) {
    uint16_t slots[DECOD_STATUS_SLOTS];
    statusSlots(status, slots);
    return statusSlotsText(dst, slots, DECOD_STATUS_SLOTS);
}

int decod_isLogDrvInitializing(uint32_t status) { return activity(status) == 4; }
int decod_isLogDrvRebuilding(uint32_t status) { return activity(status) == 1; }
int decod_isLogDrvOnline(uint32_t status) { return state(status) == 1; }
int decod_isLogDrvCritical(uint32_t status) { return state(status) == 2; }
int decod_isLogDrvOffline(uint32_t status) {
    return state(status) != 1 && state(status) != 2;
}
int decod_isLogDrvInitialized(uint32_t status) {
    return (status & LOGDRV_STATUS_INITIALIZED) != 0;
}
int decod_isLogDrvSynchronized(uint32_t status) {
    return (status & LOGDRV_STATUS_SYNCHRONIZED) != 0;
}

const char* decod_getStringLogDrvInitStatus(uint32_t status) {
    return decod_isLogDrvInitialized(status) ? "Yes" : "No";
}

const char* decod_getStringLogDrvSyncStatus(uint32_t status) {
    return decod_isLogDrvSynchronized(status) ? "Yes" : "No";
}

}  // extern "C"
