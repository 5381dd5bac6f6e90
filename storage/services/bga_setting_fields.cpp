// The texts of one schedule element's children and of "overall", to and from
// the fields of a subsystem's schedule setting.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "storage/services/bga_setting.h"
#include "storage/services/bga_setting_fields.h"

namespace tidecore {
namespace {

constexpr uint8_t kOnce = 0, kDaily = 1, kWeekly = 2, kMonthly = 3;
constexpr uint8_t kOrdinalPattern = 1;

bool isEmptyText(std::string_view text) { return text.empty() || text == kNullText; }

// The schedule a field belongs to.
struct Slot {
    BgaScheduleRecord& record;
    BgaRcSchedule* rc;  // the RC schedule, or null
    uint8_t type;
};

bool keepsDuration(uint8_t type) { return type != BGA_SCHEDULE_BRC && type != BGA_SCHEDULE_SC; }
bool monthly(const BgaScheduleRecord& r) { return r.bsr_u8RecurType == kMonthly; }
bool monthlyByDay(const BgaScheduleRecord& r) { return monthly(r) && r.bsr_u8RecurDayPattern != kOrdinalPattern; }
bool monthlyByOrdinal(const BgaScheduleRecord& r) { return monthly(r) && r.bsr_u8RecurDayPattern == kOrdinalPattern; }

std::string decimal(uint64_t v) { return std::to_string(v); }
std::string boolText(uint8_t v) { return v == 1 ? "true" : "false"; }
uint8_t boolOf(std::string_view text) { return text == "true" ? 1 : 0; }

template <typename T>
T number(std::string_view text) {
    return static_cast<T>(std::min<uint64_t>(bgaSettingNumber(text), std::numeric_limits<T>::max()));
}

constexpr const char* kRecurTypes[] = {"once", "daily", "weekly", "monthly"};

uint8_t recurTypeOf(std::string_view text) {
    for (uint8_t i = kDaily; i <= kMonthly; ++i)
        if (text == kRecurTypes[i]) return i;
    return kOnce;
}

uint8_t endTypeOf(std::string_view text) {
    if (text == "no end") return 1;
    if (text == "end count") return 2;
    if (text == "end date") return 3;
    return 0;
}

std::string endTypeText(uint8_t v) { return v == 3 ? "end date" : v == 2 ? "end count" : "no end"; }

void readIds(BgaRcSchedule& rc, std::string_view text) {
    std::fill(std::begin(rc.ids), std::end(rc.ids), 0);
    if (isEmptyText(text)) return;
    size_t n = 0;
    while (n < BGA_SCHEDULE_MAX_RC_DRIVES) {
        const size_t comma = text.find(',');
        rc.ids[n++] = number<uint16_t>(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
}

std::string idsText(const BgaRcSchedule& rc) {
    const uint16_t n = std::min<uint16_t>(rc.tail.brt_u16NumLogicalDrive, BGA_SCHEDULE_MAX_RC_DRIVES);
    std::string text;
    for (uint16_t i = 0; i < n; ++i) {
        if (i) text += ',';
        text += decimal(rc.ids[i]);
    }
    return text;
}

// One child of a schedule element: the field it sets, when it applies, and its text.
struct FieldRule {
    const char* name;
    bool rcOnly;
    void (*read)(Slot&, std::string_view);
    std::string (*write)(const Slot&);
};

// The children of a schedule element in the order the file holds them.
const FieldRule kFields[] = {
    {"enabled", false, [](Slot& s, std::string_view t) { s.record.bsr_u8Enabled = boolOf(t); },
     [](const Slot& s) { return boolText(s.record.bsr_u8Enabled); }},
    {"recurType", false, [](Slot& s, std::string_view t) { s.record.bsr_u8RecurType = recurTypeOf(t); },
     [](const Slot& s) {
         const uint8_t v = s.record.bsr_u8RecurType;
         return std::string(v <= kMonthly ? kRecurTypes[v] : kRecurTypes[kOnce]);
     }},
    {"duration", false,
     [](Slot& s, std::string_view t) {
         if (keepsDuration(s.type)) s.record.bsr_u32Duration = number<uint32_t>(t);
     },
     [](const Slot& s) { return decimal(s.record.bsr_u32Duration); }},
    {"startTime", false, [](Slot& s, std::string_view t) { s.record.bsr_u16StartTime = number<uint16_t>(t); },
     [](const Slot& s) { return decimal(s.record.bsr_u16StartTime); }},
    {"recurInterval", false,
     [](Slot& s, std::string_view t) {
         if (s.record.bsr_u8RecurType == kDaily || s.record.bsr_u8RecurType == kWeekly)
             s.record.bsr_uRecur.bsr_sDaysOrWeeks.bsr_u8RecurInterval = number<uint8_t>(t);
     },
     [](const Slot& s) {
         const uint8_t type = s.record.bsr_u8RecurType;
         return decimal(type == kDaily || type == kWeekly ? s.record.bsr_uRecur.bsr_sDaysOrWeeks.bsr_u8RecurInterval
                                                          : 0);
     }},
    {"recurMask", false,
     [](Slot& s, std::string_view t) {
         if (s.record.bsr_u8RecurType == kWeekly)
             s.record.bsr_uRecur.bsr_sDaysOrWeeks.bsr_u8RecurWeekMask = number<uint8_t>(t);
         else if (monthly(s.record))
             s.record.bsr_uRecur.bsr_u16RecurMonthMask = number<uint16_t>(t);
     },
     [](const Slot& s) {
         if (s.record.bsr_u8RecurType == kWeekly) return decimal(s.record.bsr_uRecur.bsr_sDaysOrWeeks.bsr_u8RecurWeekMask);
         return decimal(monthly(s.record) ? s.record.bsr_uRecur.bsr_u16RecurMonthMask : 0);
     }},
    {"recurDayPattern", false,
     [](Slot& s, std::string_view t) {
         if (monthly(s.record)) s.record.bsr_u8RecurDayPattern = t == "ordinal" ? kOrdinalPattern : 0;
     },
     [](const Slot& s) {
         return std::string(s.record.bsr_u8RecurDayPattern == kOrdinalPattern ? "ordinal" : "day");
     }},
    {"recurDayOfMonth", false,
     [](Slot& s, std::string_view t) {
         if (monthlyByDay(s.record)) s.record.bsr_u8RecurDayOrOrdinal = number<uint8_t>(t);
     },
     [](const Slot& s) { return decimal(monthlyByDay(s.record) ? s.record.bsr_u8RecurDayOrOrdinal : 0); }},
    {"recurOrdinal", false,
     [](Slot& s, std::string_view t) {
         if (monthlyByOrdinal(s.record)) s.record.bsr_u8RecurDayOrOrdinal = number<uint8_t>(t);
     },
     [](const Slot& s) { return decimal(monthlyByOrdinal(s.record) ? s.record.bsr_u8RecurDayOrOrdinal : 0); }},
    {"recurDayOfWeek", false,
     [](Slot& s, std::string_view t) {
         if (monthlyByOrdinal(s.record)) s.record.bsr_u8RecurDayOfWeek = number<uint8_t>(t);
     },
     [](const Slot& s) { return decimal(monthlyByOrdinal(s.record) ? s.record.bsr_u8RecurDayOfWeek : 0); }},
    {"recurEndType", false, [](Slot& s, std::string_view t) { s.record.bsr_u8RecurEndType = endTypeOf(t); },
     [](const Slot& s) { return endTypeText(s.record.bsr_u8RecurEndType); }},
    {"recurCount", false, [](Slot& s, std::string_view t) { s.record.bsr_u8RecurCount = number<uint8_t>(t); },
     [](const Slot& s) { return decimal(s.record.bsr_u8RecurCount); }},
    {"startDateDay", false, [](Slot& s, std::string_view t) { s.record.bsr_u8StartDateDay = number<uint8_t>(t); },
     [](const Slot& s) { return decimal(s.record.bsr_u8StartDateDay); }},
    {"startDateMonth", false,
     [](Slot& s, std::string_view t) { s.record.bsr_u8StartDateMonth = number<uint8_t>(t); },
     [](const Slot& s) { return decimal(s.record.bsr_u8StartDateMonth); }},
    {"startDateYear", false,
     [](Slot& s, std::string_view t) { s.record.bsr_u16StartDateYear = number<uint16_t>(t); },
     [](const Slot& s) { return decimal(s.record.bsr_u16StartDateYear); }},
    {"endDateDay", false, [](Slot& s, std::string_view t) { s.record.bsr_u8EndDateDay = number<uint8_t>(t); },
     [](const Slot& s) { return decimal(s.record.bsr_u8EndDateDay); }},
    {"endDateMonth", false, [](Slot& s, std::string_view t) { s.record.bsr_u8EndDateMonth = number<uint8_t>(t); },
     [](const Slot& s) { return decimal(s.record.bsr_u8EndDateMonth); }},
    {"endDateYear", false, [](Slot& s, std::string_view t) { s.record.bsr_u16EndDateYear = number<uint16_t>(t); },
     [](const Slot& s) { return decimal(s.record.bsr_u16EndDateYear); }},
    {"autoFix", true, [](Slot& s, std::string_view t) { s.rc->tail.brt_u8AutoFix = boolOf(t); },
     [](const Slot& s) { return boolText(s.rc->tail.brt_u8AutoFix); }},
    {"pause", true, [](Slot& s, std::string_view t) { s.rc->tail.brt_u8Pause = boolOf(t); },
     [](const Slot& s) { return boolText(s.rc->tail.brt_u8Pause); }},
    {"numLogicalDrive", true,
     [](Slot& s, std::string_view t) {
         s.rc->tail.brt_u16NumLogicalDrive =
             static_cast<uint16_t>(std::min<uint64_t>(bgaSettingNumber(t), BGA_SCHEDULE_MAX_RC_DRIVES));
     },
     [](const Slot& s) { return decimal(std::min<uint16_t>(s.rc->tail.brt_u16NumLogicalDrive, BGA_SCHEDULE_MAX_RC_DRIVES)); }},
    {"deviceID", true, [](Slot& s, std::string_view t) { readIds(*s.rc, t); },
     [](const Slot& s) { return idsText(*s.rc); }},
};

Slot slotOf(BgaScheduleSetting& setting, uint8_t type, uint8_t index) {
    if (type == BGA_SCHEDULE_RC) {
        BgaRcSchedule& rc = setting.rc[std::min<uint8_t>(index, BGA_SCHEDULE_MAX_RC - 1)];
        return {rc.common, &rc, type};
    }
    return {setting.single[std::min<uint8_t>(type, BGA_SCHEDULE_TYPES - 1)], nullptr, type};
}

constexpr const char* kTypeNames[BGA_SCHEDULE_TYPES] = {"MP", "RC", "BRC", "SC", "PSOn", "PSOff"};

}  // namespace

const char* const kNullText = "(null)";

uint64_t bgaSettingNumber(std::string_view text) {
    if (isEmptyText(text)) return 0;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        v = std::min<uint64_t>(v * 10 + static_cast<unsigned>(c - '0'), std::numeric_limits<uint32_t>::max());
    }
    return v;
}

std::string typeElementName(uint8_t type, bool list) {
    return std::string(kTypeNames[type]) + (list ? "SchdList" : "Schd");
}

bool getBGASettingValue(std::string_view name, std::string_view text, BgaScheduleSetting& setting, uint8_t type,
                        uint8_t index) {
    Slot slot = slotOf(setting, type, index);
    for (const FieldRule& f : kFields) {
        if (name != f.name) continue;
        if (f.rcOnly && !slot.rc) return false;
        f.read(slot, text);
        return true;
    }
    return false;
}

void forEachScheduleField(const BgaScheduleSetting& setting, uint8_t type, uint8_t index,
                          const std::function<void(const char*, const std::string&)>& visit) {
    Slot slot = slotOf(const_cast<BgaScheduleSetting&>(setting), type, index);
    for (const FieldRule& f : kFields) {
        if (f.rcOnly && !slot.rc) continue;
        if (std::strcmp(f.name, "duration") == 0 && !keepsDuration(type)) continue;
        visit(f.name, setBGASettingValue(f.name, setting, type, index));
    }
}

std::string setBGASettingValue(std::string_view name, const BgaScheduleSetting& setting, uint8_t type,
                               uint8_t index) {
    Slot slot = slotOf(const_cast<BgaScheduleSetting&>(setting), type, index);
    for (const FieldRule& f : kFields) {
        if (name != f.name || (f.rcOnly && !slot.rc)) continue;
        std::string text = f.write(slot);
        return text.empty() ? kNullText : text;
    }
    return kNullText;
}

// "overall": the version, the counts and the maxima by name.
bool readOverallValue(std::string_view name, std::string_view text, BgaScheduleSetting& setting) {
    if (name == "version") {
        std::memset(setting.version, 0, sizeof setting.version);
        if (!isEmptyText(text)) std::memcpy(setting.version, text.data(), std::min(text.size(), sizeof setting.version - 1));
        return true;
    }
    for (uint8_t type = 0; type < BGA_SCHEDULE_TYPES; ++type) {
        const std::string kind = kTypeNames[type];
        if (name == "num" + kind + "Schd") {
            const uint64_t most = type == BGA_SCHEDULE_RC ? BGA_SCHEDULE_MAX_RC : 1;
            setting.counts[type] = static_cast<uint8_t>(std::min(bgaSettingNumber(text), most));
            return true;
        }
        if (name == "maxNum" + kind + "Schd") {
            setting.maxima[type] = number<uint8_t>(text);
            return true;
        }
    }
    return false;
}

std::string overallText(std::string_view name, const BgaScheduleSetting& setting) {
    if (name == "version") {
        std::string v(setting.version, strnlen(setting.version, sizeof setting.version));
        return v.empty() ? kNullText : v;
    }
    if (name == "lastUpdateTime") return "notused";
    for (uint8_t type = 0; type < BGA_SCHEDULE_TYPES; ++type) {
        const std::string kind = kTypeNames[type];
        if (name == "num" + kind + "Schd") return decimal(setting.counts[type]);
        if (name == "maxNum" + kind + "Schd") return decimal(setting.maxima[type]);
    }
    return {};
}

}  // namespace tidecore
