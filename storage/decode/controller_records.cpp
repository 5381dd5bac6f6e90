// Controller information and settings records: counting, locating, the
// association counts and the controller's status lists.
#include <iterator>

#include "storage/decode/bytes.h"
#include "storage/decode/status_list.h"
#include "storage/decode/reply_walk.h"
#include "tidecore/decode_controller.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;
using namespace tidecore::decode::op_status;

namespace {

uint32_t locateCtrl(const void* buffer, uint32_t bufferSize, uint16_t id, uint16_t page,
                    const RecordSearch& search, const uint8_t** record) {
    return locateTaggedRecord(buffer, bufferSize, page, id, search, record);
}

uint16_t stateStatus(int8_t state) {
    switch (state) {
        case -4: return kNotPresent;
        case -3: return kShutdown;
        case -2: return kNotAccessible;
        case 0:
        case 1: return kOk;
        case 2: return kMaintenance;
        default: return kUnknown;  // -1 and any other value
    }
}

uint16_t overallRaidStatus(uint8_t value) {
    static constexpr uint16_t codes[] = {kUnknown, kOk, kCritical, kOffline, kDegraded};
    return value < std::size(codes) ? codes[value] : DECOD_NO_STATUS;
}

}  // namespace

extern "C" {

uint32_t decod_getBufferCountCtrlInfo(const void* buffer, uint32_t bufferSize, uint32_t* count) {
    return countTaggedObjects(buffer, bufferSize, count);
}

uint32_t decod_getBufferCountCtrlSettings(const void* buffer, uint32_t bufferSize,
                                          uint32_t* count) {
    return countTaggedObjects(buffer, bufferSize, count);
}

uint32_t decod_locateBufferCtrlInfo(const void* buffer, uint32_t bufferSize, uint16_t id,
                                    uint16_t page, const uint8_t** record) {
    return locateCtrl(buffer, bufferSize, id, page, {I2_RC_NOT_FOUND, false}, record);
}

uint32_t decod_locateBufferCtrlInfoPrecise(const void* buffer, uint32_t bufferSize, uint16_t id,
                                           uint16_t page, const uint8_t** record) {
    return locateCtrl(buffer, bufferSize, id, page, {I2_RC_NOT_FOUND, true}, record);
}

uint32_t decod_locateBufferCtrlSettings(const void* buffer, uint32_t bufferSize, uint16_t id,
                                        uint16_t page, const uint8_t** record) {
    return locateCtrl(buffer, bufferSize, id, page,
                      {I2_RC_NOT_FOUND, false, I2_RC_PROGRAM_ERROR}, record);
}

uint32_t decod_getBufferCountAssnInfo(const void* buffer, uint32_t bufferSize, uint16_t id,
                                      uint32_t* count) {
    constexpr uint32_t kEntrySize = 24;
    ReplyData reply;
    if (openReply(buffer, bufferSize, &reply) != I2_RC_NO_ERROR || count == nullptr ||
        reply.size < 4)
        return I2_RC_NOT_FOUND;
    const uint64_t entries = readU32(reply.begin, 0);
    const uint64_t room = (reply.size - 4) / kEntrySize;
    for (uint64_t i = 0; i < entries && i < room; ++i) {
        const uint8_t* entry = reply.begin + 4 + i * kEntrySize;
        if (readU16(entry, 0) == id) {
            *count = readU16(entry, 2);
            return I2_RC_NO_ERROR;
        }
    }
    return I2_RC_NOT_FOUND;
}

uint32_t decod_getCtrlOpStatusEx(const void* record, uint16_t* slots, uint32_t* slotCount) {
    if (record == nullptr || slots == nullptr || slotCount == nullptr)
        return I2_RC_INVALID_PARAMETER;
    if (!taggedRecordHolds(record, CTRL_INFO_STATE_OFFSET, 1)) return I2_RC_INVALID_DATA_BUFFER;
    clearStatusSlots(slots, DECOD_STATUS_SLOTS);
    *slotCount = DECOD_STATUS_SLOTS;
    slots[0] = stateStatus(static_cast<int8_t>(readU8(record, CTRL_INFO_STATE_OFFSET)));
    if (readU8(record, CTRL_INFO_ORPHAN_WATERMARK_OFFSET) != 0) slots[2] = kOrphanWatermark;
    uint32_t activities = 0;
    for (uint32_t i = 0; i < CTRL_INFO_BGA_COUNTS; ++i)
        activities += readU16(record, CTRL_INFO_BGA_COUNTS_OFFSET + 2 * i);
    if (activities != 0) slots[1] = kBgaRunning;
    return I2_RC_NO_ERROR;
}

uint32_t decod_getCtrlOpStatus(const void* record, uint16_t* status) {
    if (status == nullptr) return I2_RC_INVALID_PARAMETER;
    uint16_t slots[DECOD_STATUS_SLOTS];
    uint32_t count = 0;
    if (const uint32_t result = decod_getCtrlOpStatusEx(record, slots, &count)) return result;
    uint16_t chosen = slots[0];
    if (chosen == kOk) {
        if (slots[2] != DECOD_NO_STATUS)
            chosen = slots[2];
        else if (slots[1] != DECOD_NO_STATUS)
            chosen = slots[1];
    }
    *status = chosen;
    return I2_RC_NO_ERROR;
}

int decod_getStringCtrlOpStatus(char* dst, const void* record) {
    uint16_t status = kUnknown;
    if (decod_getCtrlOpStatus(record, &status) != I2_RC_NO_ERROR) status = kUnknown;
    return statusText(dst, status);
}

int decod_getStringCtrlOpStatusEx(char* dst, const void* record) {
    uint16_t slots[DECOD_STATUS_SLOTS];
    uint32_t count = 0;
    if (decod_getCtrlOpStatusEx(record, slots, &count) != I2_RC_NO_ERROR) return 0;
    return statusSlotsText(dst, slots, count);
}

uint16_t decod_getCtrlOverallRaidStatus(const void* record, uint16_t* status) {
    uint16_t code = DECOD_NO_STATUS;
    if (record != nullptr && taggedRecordHolds(record, CTRL_INFO_OVERALL_RAID_STATUS_OFFSET, 1))
        code = overallRaidStatus(readU8(record, CTRL_INFO_OVERALL_RAID_STATUS_OFFSET));
    if (status != nullptr) *status = code;
    return code;
}

uint32_t decod_getCtrlOverallRaidStatusEx(const void* record, uint16_t* slots,
                                          uint32_t* slotCount) {
    if (record == nullptr || slots == nullptr || slotCount == nullptr)
        return I2_RC_INVALID_PARAMETER;
    if (!taggedRecordHolds(record, CTRL_INFO_OVERALL_RAID_STATUS_OFFSET, 1))
        return I2_RC_INVALID_DATA_BUFFER;
    clearStatusSlots(slots, DECOD_STATUS_SLOTS);
    *slotCount = DECOD_STATUS_SLOTS;
    slots[0] = overallRaidStatus(readU8(record, CTRL_INFO_OVERALL_RAID_STATUS_OFFSET));
    return I2_RC_NO_ERROR;
}

int decod_getStringCtrlOverallRaidStatus(char* dst, const void* record) {
    return statusText(dst, decod_getCtrlOverallRaidStatus(record, nullptr));
}

}  // extern "C"
