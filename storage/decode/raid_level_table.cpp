// The RAID level table: long and short names of every level code.
#include <strings.h>

#include <algorithm>
#include <iterator>

#include "storage/decode/raid_level_table.h"
#include "tidecore/decode_logdrv.h"
#include "tidecore/result_codes.h"

namespace {

struct RaidLevelDef {
    uint32_t code;
    const char* longName;
    const char* shortName;
};

// Sorted by code and searched by binary search; a code not in the table gives
// the last row.
constexpr RaidLevelDef cls_rldRAIDLevelDefs[] = {
    {0, "RAID0", "0"},
    {1, "RAID1", "1"},
    {3, "RAID3", "3"},
    {5, "RAID5", "5"},
    {6, "RAID6", "6"},
    {10, "JBOD", "JBOD"},
    {11, "JBOD_INTERNAL", "JBOD_INT"},
    {16, "RAID10", "10"},
    {80, "RAID50", "50"},
    {81, "RAID51", "51"},
    {85, "RAID55", "55"},
    {95, "RAID1E", "1E"},
    {96, "RAID60", "60"},
    {245, "RAID5p", "5p"},
    {0xFFFF, "All", "All"},
    {0xFFFFFFFF, "Unknown", "Unknown"},
};

// The rows whose short names a caller may type: the real levels.
constexpr size_t kTypedLevels = 14;

const RaidLevelDef& levelRow(uint32_t level) {
    const auto* last = std::end(cls_rldRAIDLevelDefs) - 1;
    const auto* found = std::lower_bound(
        std::begin(cls_rldRAIDLevelDefs), last, level,
        [](const RaidLevelDef& row, uint32_t wanted) { return row.code < wanted; });
    return found->code == level ? *found : *last;
}

}  // namespace

namespace tidecore::decode {

const char* raidLevelShortName(uint32_t level) { return levelRow(level).shortName; }

}  // namespace tidecore::decode

extern "C" {

const char* decod_getStringRAIDLevel(uint32_t level) { return levelRow(level).longName; }

uint32_t decod_getRAIDLevel(const char* text, uint16_t* level) {
    if (text == nullptr || level == nullptr) return I2_RC_INVALID_PARAMETER;
    for (size_t i = 0; i < kTypedLevels; ++i) {
        if (strcasecmp(cls_rldRAIDLevelDefs[i].shortName, text) == 0) {
            *level = static_cast<uint16_t>(cls_rldRAIDLevelDefs[i].code);
            return I2_RC_NO_ERROR;
        }
    }
    return I2_RC_INVALID_PARAMETER;
}

}  // extern "C"
