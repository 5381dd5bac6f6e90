// One subsystem's part of bgasetting.xml in memory, and the reader and
// writer that move it to and from the file's document.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tidecore/bga_schedule.h"
#include "tidecore/bga_scheduler.h"

namespace tidecore {

#pragma pack(push, 1)
// An RC schedule with room for every logical drive id it may name.
struct BgaRcSchedule {
    BgaScheduleRecord common;
    BgaRcScheduleTail tail;
    uint16_t ids[BGA_SCHEDULE_MAX_RC_DRIVES];
};
#pragma pack(pop)

// The bytes of an RC record of N drives: 40 + 2n, never below 44.
constexpr uint32_t rcRecordLength(uint32_t drives) {
    const uint32_t n = BGA_SCHEDULE_RC_FIXED_SIZE + 2 * drives;
    return n < BGA_SCHEDULE_RC_MIN_SIZE ? BGA_SCHEDULE_RC_MIN_SIZE : n;
}

struct BgaScheduleSetting {
    char wwn[32] = {};
    uint8_t maxima[BGA_SCHEDULE_TYPES] = {};
    uint8_t counts[BGA_SCHEDULE_TYPES] = {};
    // The record of each type but RC (the RC row is unused).
    BgaScheduleRecord single[BGA_SCHEDULE_TYPES] = {};
    BgaRcSchedule rc[BGA_SCHEDULE_MAX_RC] = {};
    char version[8] = {};
};

// The path of bgasetting.xml.
std::string getBGASettingFileName();

// The first element named NAME among FIRST and its following siblings, or null.
xmlNode* searchBGASchdNode(xmlNode* first, std::string_view name);

// Under the file's lock: reads SETTING's subsystem (its wwn set; made in the
// file with the default content when missing, older files brought up to
// date), lets CHANGE alter it and, when CHANGE returns 0 and WRITE is set,
// writes it back. The result is CHANGE's, or 0x80000 when the file does not
// parse or cannot be locked or written (nothing is written then).
uint32_t withBGASchdSetting(BgaScheduleSetting& setting, bool write,
                            const std::function<uint32_t(BgaScheduleSetting&)>& change);

// The reader and the writer on a parsed document: the subsystem's
// "Controller" made or patched (true when the document changed), its content
// read into SETTING, and SETTING written over it.
bool readBGASchdSetting(xmlDoc* doc, BgaScheduleSetting& setting);
void writeBGASchdSetting(xmlDoc* doc, const BgaScheduleSetting& setting);
// Gives a "Controller" from before the power schedules their counts, maxima
// and lists; true when it changed.
bool patchBGASchdSetting(xmlNode* controller);
// Rebuilds LIST with one element per schedule of TYPE ("(null)" for none).
void updateNode(const BgaScheduleSetting& setting, xmlNode* list, uint8_t type);

// Two RC schedules overlap when either has no logical drive or they share one.
bool _rcScheduleHaveOverLapLd(const BgaRcSchedule& a, const BgaRcSchedule& b);

}  // namespace tidecore
