// The schedule operations of the background-activity scheduler: the list of
// one subsystem's schedules, and adding, deleting and changing one of them.
#include <algorithm>
#include <cstring>

#include "storage/api/client_access.h"
#include "storage/decode/c_boundary.h"
#include "storage/services/bga_scheduler_object.h"
#include "storage/services/bga_setting.h"
#include "tidecore/result_codes.h"

namespace tidecore {

bool _rcScheduleHaveOverLapLd(const BgaRcSchedule& a, const BgaRcSchedule& b) {
    const uint16_t na = std::min<uint16_t>(a.tail.brt_u16NumLogicalDrive, BGA_SCHEDULE_MAX_RC_DRIVES);
    const uint16_t nb = std::min<uint16_t>(b.tail.brt_u16NumLogicalDrive, BGA_SCHEDULE_MAX_RC_DRIVES);
    if (na == 0 || nb == 0) return true;
    for (uint16_t i = 0; i < na; ++i)
        if (std::find(b.ids, b.ids + nb, a.ids[i]) != b.ids + nb) return true;
    return false;
}

namespace {

constexpr uint32_t kHeaderAndRecord = BGA_SCHEDULE_LIST_HEADER_SIZE + BGA_SCHEDULE_RECORD_SIZE;
constexpr uint8_t kAddedIndex = 255;
// The order of the list's records before the RC ones.
constexpr uint8_t kSingleOrder[] = {BGA_SCHEDULE_BRC, BGA_SCHEDULE_MP, BGA_SCHEDULE_SC, BGA_SCHEDULE_PSON,
                                    BGA_SCHEDULE_PSOFF};

ErrorHandler* loggerOf(const BgaScheduler* scheduler) {
    return scheduler && scheduler->logger ? scheduler->logger : clientLogger();
}

uint8_t* bytesOf(BgaScheduleList* list) { return reinterpret_cast<uint8_t*>(list); }

const BgaScheduleRecord& recordOf(BgaScheduleList* list) {
    return *reinterpret_cast<const BgaScheduleRecord*>(bytesOf(list) + BGA_SCHEDULE_LIST_HEADER_SIZE);
}

// A setting record keyed by the list's WWN text (at most 31 characters).
void keyFrom(const BgaScheduleList* list, BgaScheduleSetting& setting) {
    std::memcpy(setting.wwn, list->bsl_acWwn, strnlen(list->bsl_acWwn, sizeof setting.wwn - 1));
}

// The RC record at byte 56, when LENGTH holds it whole and it names at most
// 256 drives: copied into RC with the ids past it cleared.
bool takeRcRecord(BgaScheduleList* list, uint32_t length, BgaRcSchedule& rc) {
    if (length < BGA_SCHEDULE_LIST_HEADER_SIZE + BGA_SCHEDULE_RC_FIXED_SIZE) return false;
    const uint8_t* at = bytesOf(list) + BGA_SCHEDULE_LIST_HEADER_SIZE;
    BgaRcScheduleTail tail;
    std::memcpy(&tail, at + BGA_SCHEDULE_RECORD_SIZE, sizeof tail);
    if (tail.brt_u16NumLogicalDrive > BGA_SCHEDULE_MAX_RC_DRIVES) return false;
    if (length - BGA_SCHEDULE_LIST_HEADER_SIZE < rcRecordLength(tail.brt_u16NumLogicalDrive)) return false;
    rc = BgaRcSchedule{};
    std::memcpy(&rc, at, BGA_SCHEDULE_RC_FIXED_SIZE + 2u * tail.brt_u16NumLogicalDrive);
    return true;
}

// How many of TYPE the store may hold: the file's maximum, never more RC
// schedules than there are slots nor more than one of the others.
uint32_t limitOf(const BgaScheduleSetting& s, uint8_t type) {
    return std::min<uint32_t>(s.maxima[type], type == BGA_SCHEDULE_RC ? BGA_SCHEDULE_MAX_RC : 1);
}

// Runs CHANGE on the subsystem of LIST and writes it back; a write failure
// is logged as WHAT's.
uint32_t changeSchedules(BgaScheduler* scheduler, BgaScheduleList* list, const char* what,
                         const std::function<uint32_t(BgaScheduleSetting&)>& change) {
    BgaScheduleSetting setting;
    keyFrom(list, setting);
    bool changed = false;
    const uint32_t rc = withBGASchdSetting(setting, true, [&](BgaScheduleSetting& s) {
        const uint32_t r = change(s);
        changed = r == I2_RC_NO_ERROR;
        return r;
    });
    if (rc != I2_RC_NO_ERROR && changed)
        logErrMsg(loggerOf(scheduler), rc, "%s(), _saveBGAScheduler() failed", what);
    return rc;
}


uint32_t getBGASchedulesImpl(BgaScheduler*, uint8_t type, BgaScheduleList* list, uint32_t* length) {
    if (!list || !length) return I2_RC_PROGRAM_ERROR;
    if (*length < BGA_SCHEDULE_LIST_HEADER_SIZE) return I2_RC_BUFFER_IS_TOO_SMALL;
    BgaScheduleSetting setting;
    keyFrom(list, setting);
    if (uint32_t rc = withBGASchdSetting(setting, false, [](BgaScheduleSetting&) { return 0u; })) return rc;

    std::memcpy(list->bsl_au8Scheduled, setting.counts, sizeof list->bsl_au8Scheduled);
    std::memcpy(list->bsl_au8MaxSchedules, setting.maxima, sizeof list->bsl_au8MaxSchedules);
    list->bsl_u8Filled = 1;
    std::memset(list->bsl_au8Count, 0, sizeof list->bsl_au8Count);

    const uint32_t room = *length;
    uint32_t used = BGA_SCHEDULE_LIST_HEADER_SIZE;
    auto place = [&](uint8_t t, const void* record, uint32_t size) {
        if (room - used < size) return false;
        std::memcpy(bytesOf(list) + used, record, size);
        used += size;
        ++list->bsl_au8Count[t];
        return true;
    };
    uint32_t result = I2_RC_NO_ERROR;
    const bool all = type == BGA_SCHEDULE_ALL;
    for (uint8_t t : kSingleOrder) {
        if ((!all && type != t) || setting.counts[t] == 0) continue;
        if (!place(t, &setting.single[t], BGA_SCHEDULE_RECORD_SIZE)) result = I2_RC_BUFFER_IS_TOO_SMALL;
        if (result) break;
    }
    for (uint8_t i = 0; result == I2_RC_NO_ERROR && (all || type == BGA_SCHEDULE_RC) &&
                        i < setting.counts[BGA_SCHEDULE_RC];
         ++i) {
        BgaRcSchedule& rc = setting.rc[i];
        rc.common.bsr_u8Index = i;
        if (!place(BGA_SCHEDULE_RC, &rc, rcRecordLength(rc.tail.brt_u16NumLogicalDrive)))
            result = I2_RC_BUFFER_IS_TOO_SMALL;
    }
    *length = used;
    return result;
}

uint32_t addBGASchedulesImpl(BgaScheduler* scheduler, BgaScheduleList* list, uint32_t length) {
    if (!list || length < kHeaderAndRecord) return I2_RC_PROGRAM_ERROR;
    const BgaScheduleRecord& record = recordOf(list);
    const uint8_t kind = record.bsr_u8Type;
    BgaRcSchedule added{};
    if (kind == BGA_SCHEDULE_RC && !takeRcRecord(list, length, added)) return I2_RC_PROGRAM_ERROR;

    uint32_t requested[BGA_SCHEDULE_TYPES];
    for (uint8_t t = 0; t < BGA_SCHEDULE_TYPES; ++t)
        requested[t] = std::max<uint32_t>(list->bsl_au8Count[t], t == kind ? 1 : 0);
    return changeSchedules(scheduler, list, "bgas_addBGASchedules", [&](BgaScheduleSetting& s) -> uint32_t {
        for (uint8_t t = 0; t < BGA_SCHEDULE_TYPES; ++t) {
            const bool onlyOne = t == BGA_SCHEDULE_MP || t == BGA_SCHEDULE_BRC || t == BGA_SCHEDULE_SC;
            if (onlyOne ? s.counts[t] != 0 && requested[t] != 0 : requested[t] + s.counts[t] > limitOf(s, t))
                return I2_RC_MAX_NUMBER_OF_SCHEDULES;
        }
        if (kind == BGA_SCHEDULE_RC) {
            for (uint8_t i = 0; i < s.counts[BGA_SCHEDULE_RC]; ++i)
                if (_rcScheduleHaveOverLapLd(added, s.rc[i])) return I2_RC_SCHEDULE_ALREADY_EXISTS;
            added.common.bsr_u8Index = kAddedIndex;
            s.rc[s.counts[BGA_SCHEDULE_RC]++] = added;
        } else if (kind < BGA_SCHEDULE_TYPES) {
            s.single[kind] = record;
            ++s.counts[kind];
        }
        return I2_RC_NO_ERROR;
    });
}

uint32_t deleteBGASchedulesImpl(BgaScheduler* scheduler, BgaScheduleList* list, uint32_t length) {
    if (!list || length < kHeaderAndRecord) return I2_RC_PROGRAM_ERROR;
    const BgaScheduleRecord& record = recordOf(list);
    const uint8_t kind = record.bsr_u8Type;
    const uint8_t position = record.bsr_u8Index;
    return changeSchedules(scheduler, list, "bgas_deleteBGASchedules", [&](BgaScheduleSetting& s) -> uint32_t {
        if (kind >= BGA_SCHEDULE_TYPES) return I2_RC_NO_ERROR;
        uint8_t& count = s.counts[kind];
        if (kind != BGA_SCHEDULE_RC) {
            if (count == 0) return I2_RC_SCHEDULE_NOT_FOUND;
            --count;
            return I2_RC_NO_ERROR;
        }
        if (position >= count) return I2_RC_SCHEDULE_NOT_FOUND;
        std::copy(s.rc + position + 1, s.rc + count, s.rc + position);
        s.rc[--count] = BgaRcSchedule{};
        return I2_RC_NO_ERROR;
    });
}

uint32_t modifyBGASchedulesImpl(BgaScheduler* scheduler, BgaScheduleList* list, uint32_t length) {
    if (!list || length < kHeaderAndRecord) return I2_RC_PROGRAM_ERROR;
    logInfoMsg(loggerOf(scheduler), "bgas_modifyBGAScehdules() ...");
    const BgaScheduleRecord& record = recordOf(list);
    const uint8_t kind = record.bsr_u8Type;
    const uint8_t position = record.bsr_u8Index;
    BgaRcSchedule changed{};
    if (kind == BGA_SCHEDULE_RC && !takeRcRecord(list, length, changed)) return I2_RC_PROGRAM_ERROR;
    return changeSchedules(scheduler, list, "bgas_modifyBGASchedules", [&](BgaScheduleSetting& s) -> uint32_t {
        if (kind >= BGA_SCHEDULE_TYPES) return I2_RC_NO_ERROR;
        if (kind != BGA_SCHEDULE_RC) {
            s.single[kind] = record;
            return I2_RC_NO_ERROR;
        }
        const uint8_t count = s.counts[BGA_SCHEDULE_RC];
        if (position >= count) return I2_RC_SCHEDULE_NOT_FOUND;
        for (uint8_t i = 0; i < count; ++i)
            if (i != position && _rcScheduleHaveOverLapLd(changed, s.rc[i])) return I2_RC_SCHEDULE_ALREADY_EXISTS;
        s.rc[position] = changed;
        return I2_RC_NO_ERROR;
    });
}

}  // namespace
}  // namespace tidecore

using namespace tidecore;

extern "C" {

uint32_t bgas_getBGASchedules(BgaScheduler* scheduler, uint8_t type, BgaScheduleList* list, uint32_t* length) {
    return cBoundary([&] { return getBGASchedulesImpl(scheduler, type, list, length); });
}

uint32_t bgas_addBGASchedules(BgaScheduler* scheduler, BgaScheduleList* list, uint32_t length) {
    return cBoundary([&] { return addBGASchedulesImpl(scheduler, list, length); });
}

uint32_t bgas_deleteBGASchedules(BgaScheduler* scheduler, BgaScheduleList* list, uint32_t length) {
    return cBoundary([&] { return deleteBGASchedulesImpl(scheduler, list, length); });
}

uint32_t bgas_modifyBGASchedules(BgaScheduler* scheduler, BgaScheduleList* list, uint32_t length) {
    return cBoundary([&] { return modifyBGASchedulesImpl(scheduler, list, length); });
}

}  // extern "C"
