// The element names and texts of bgasetting.xml for the fields of a
// subsystem's schedule setting.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "storage/services/bga_setting.h"

namespace tidecore {

// The text of an element that holds nothing.
extern const char* const kNullText;

// A decimal text ("(null)" and "" read as 0; stops at the first non-digit;
// saturates at 2^32 - 1).
uint64_t bgaSettingNumber(std::string_view text);

// "MPSchdList" / "MPSchd" ... for TYPE.
std::string typeElementName(uint8_t type, bool list);

// Sets the field NAME of the schedule of TYPE (RC: slot INDEX) from TEXT, as
// far as it applies to the schedule; false for a name that is no field of it.
bool getBGASettingValue(std::string_view name, std::string_view text, BgaScheduleSetting& setting, uint8_t type,
                        uint8_t index);

// The text of field NAME of that schedule ("(null)" when empty).
std::string setBGASettingValue(std::string_view name, const BgaScheduleSetting& setting, uint8_t type,
                               uint8_t index);

// Every child of the schedule's element, in file order, with its text.
void forEachScheduleField(const BgaScheduleSetting& setting, uint8_t type, uint8_t index,
                          const std::function<void(const char*, const std::string&)>& visit);

// "overall": sets the version, a count (bounded: 4 RC, 1 of the others) or a
// maximum by name (false for other names), and the text of each.
bool readOverallValue(std::string_view name, std::string_view text, BgaScheduleSetting& setting);
std::string overallText(std::string_view name, const BgaScheduleSetting& setting);

}  // namespace tidecore
