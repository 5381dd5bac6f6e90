// Walking the records of a background activity schedule list.
#include <cstddef>

#include "storage/decode/bytes.h"
#include "tidecore/bga_schedule.h"
#include "tidecore/decode_bga.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// The length of the record at OFFSET when it is of a known type and lies
// wholly inside the list, else 0.
uint64_t fittingLength(const uint8_t* list, uint64_t listLength, uint64_t offset, uint8_t type) {
    if (type >= BGA_SCHEDULE_TYPES) return 0;
    if (type != BGA_SCHEDULE_RC) {
        return offset + BGA_SCHEDULE_RECORD_SIZE <= listLength ? BGA_SCHEDULE_RECORD_SIZE : 0;
    }
    if (offset + BGA_SCHEDULE_RC_MIN_SIZE > listLength) return 0;
    const uint64_t drives = readU16(list, offset + offsetof(BgaRcScheduleTail, brt_u16NumLogicalDrive) +
                                              BGA_SCHEDULE_RECORD_SIZE);
    uint64_t length = BGA_SCHEDULE_RC_FIXED_SIZE + 2 * drives;
    if (length < BGA_SCHEDULE_RC_MIN_SIZE) length = BGA_SCHEDULE_RC_MIN_SIZE;
    return offset + length <= listLength ? length : 0;
}

}  // namespace

extern "C" {

uint32_t bgaschd_locateNextSchedule(const void* list, uint32_t listLength, uint32_t after,
                                    const uint8_t** record) {
    if (list == nullptr || record == nullptr) return I2_RC_INVALID_PARAMETER;
    if (listLength <= BGA_SCHEDULE_LIST_HEADER_SIZE) return I2_RC_NOT_FOUND;
    const auto* bytes = static_cast<const uint8_t*>(list);
    const size_t countsAt = offsetof(BgaScheduleList, bsl_au8Count);
    uint32_t taken[BGA_SCHEDULE_TYPES] = {};
    uint64_t offset = BGA_SCHEDULE_LIST_HEADER_SIZE;
    for (;;) {
        bool allTaken = true;
        for (uint32_t type = 0; type < BGA_SCHEDULE_TYPES; ++type) {
            if (taken[type] < readU8(bytes, countsAt + type)) allTaken = false;
        }
        if (allTaken) return I2_RC_NOT_FOUND;
        const uint8_t type = readU8(bytes, offset);
        const uint64_t length = fittingLength(bytes, listLength, offset, type);
        if (length != 0) {
            if (offset > after) {
                *record = bytes + offset;
                return I2_RC_NO_ERROR;
            }
            ++taken[type];
        }
        offset += length != 0 ? length : BGA_SCHEDULE_RECORD_SIZE;
        if (offset >= listLength) return I2_RC_NOT_FOUND;
    }
}

}  // extern "C"
