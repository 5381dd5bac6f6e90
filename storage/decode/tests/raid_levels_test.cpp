// RAID levels offered for a drive count, the automatic level and the axle
// rules, and the small capability tests the request checks lean on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "controller_fixture.h"
#include "tidecore/decode_capability.h"
#include "tidecore/decode_diskarray.h"
#include "tidecore/decode_event.h"
#include "tidecore/decode_logdrv.h"
#include "tidecore/result_codes.h"

namespace {

using decode_test::Controller;

// Returns the offered levels in the order the function lists them, since the tables compare order
// as well as content. The buffer has the maximum number of entries because the function is given
// no size for it.
std::vector<uint32_t> levelsFor(const Controller& c, uint16_t drives) {
    uint32_t levels[DECOD_MAX_SUPPORTED_RAID_LEVELS];
    uint32_t count = 0;
    EXPECT_EQ(decod_getSupportedRAIDLevels(&c.features, &c.caps, drives, levels, &count),
              I2_RC_NO_ERROR);
    return {levels, levels + count};
}

TEST(SupportedRaidLevels, Table) {
    Controller generous;
    Controller plain;
    // Clearing the mask leaves the levels that need no feature bit: the plain rows still offer 0,
    // 1 and 16.
    plain.features.fb_u32RaidLevels = 0;
    Controller all = generous;
    all.features.fb_u32RaidLevels |= FEATURE_RAID_5P;
    Controller narrowAxles = generous;
    // Four drives to an axle rather than 16, so five drives no longer fit a single RAID 5 or 6
    // axle.
    narrowAxles.caps.fc_u16MaxRaid5AxleDrives = 4;
    narrowAxles.caps.fc_u16MaxRaid6AxleDrives = 4;
    // Levels are codes that mostly read as hex: 16 is 0x10 for RAID 10, 80 is 0x50, 96 is 0x60 and
    // 245 is 0xF5 for 5P, while 95 stands for 1E. The drive count decides much of the list: 1
    // appears with two drives only, and 16 is missing for the odd count of 33.
    struct Case {
        const char* name;
        const Controller& controller;
        uint16_t drives;
        std::vector<uint32_t> levels;
    } cases[] = {
        {"no drives", generous, 0, {}},
        {"one drive", generous, 1, {0}},
        {"two drives with bit 3", generous, 2, {0, 1, 95}},
        {"two drives without", plain, 2, {0, 1}},
        {"three drives", generous, 3, {0, 5, 95}},
        {"eight drives, bits 3, 4, 20", generous, 8, {0, 5, 6, 96, 16, 80, 95}},
        {"eight drives, every bit", all, 8, {0, 5, 245, 6, 96, 16, 80, 95}},
        {"33 drives: no 1E", generous, 33, {0, 96, 80}},
        {"past one axle: no 5 or 6", narrowAxles, 5, {0, 95}},
        {"four drives plain", plain, 4, {0, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(levelsFor(c.controller, c.drives), c.levels);
        // Every level in the list must also pass the single-level check, so the two functions
        // cannot drift apart on what they accept.
        for (uint32_t level : c.levels)
            EXPECT_TRUE(decod_isSupportedRAIDLevel(&c.controller.features, &c.controller.caps,
                                                   level, c.drives));
    }
    // RAID 60 needs two axles of four drives. Eight drives are offered it in the table, so seven
    // is the nearest count that must be refused.
    EXPECT_FALSE(decod_isSupportedRAIDLevel(&generous.features, &generous.caps, 96, 7));
    EXPECT_EQ(decod_getSupportedRAIDLevels(nullptr, &generous.caps, 2, nullptr, nullptr),
              I2_RC_INVALID_PARAMETER);
}

TEST(AutoRaidLevel, Table) {
    Controller raid5;
    // With eight drives to an axle the table can cross the limit within the array's 32 drives: 8
    // still fit one RAID 5 axle, while 17 need three axles and become RAID 50.
    raid5.caps.fc_u16MaxRaid5AxleDrives = 8;
    Controller plain;
    plain.features.fb_u32RaidLevels = 0;
    Controller noAxleSize = raid5;
    // A RAID 5 axle size of 0 has to end in an error for three drives, since no number of such
    // axles could hold them.
    noAxleSize.caps.fc_u16MaxRaid5AxleDrives = 0;
    // Level and axles are compared only on success, so the zeros in the failing rows are fillers
    // and not promised outputs.
    struct Case {
        const char* name;
        const Controller& controller;
        uint16_t drives;
        uint32_t result;
        uint8_t level;
        uint16_t axles;
    } cases[] = {
        {"no drives", raid5, 0, I2_RC_MAX_PHYSICAL_DRIVES_PER_DISK_ARRAY, 0, 0},
        {"beyond the array", raid5, 33, I2_RC_MAX_PHYSICAL_DRIVES_PER_DISK_ARRAY, 0, 0},
        {"one", raid5, 1, I2_RC_NO_ERROR, 0, 1},
        {"two", raid5, 2, I2_RC_NO_ERROR, 1, 1},
        {"three", raid5, 3, I2_RC_NO_ERROR, 5, 1},
        {"one axle full", raid5, 8, I2_RC_NO_ERROR, 5, 1},
        {"RAID 50", raid5, 17, I2_RC_NO_ERROR, 80, 3},
        {"plain one", plain, 1, I2_RC_NO_ERROR, 0, 1},
        {"plain many", plain, 12, I2_RC_NO_ERROR, 1, 1},
        {"no RAID 5 axle size", noAxleSize, 3, I2_RC_MAX_PHYSICAL_DRIVES_PER_DISK_ARRAY, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values that no row expects, so a success that leaves either output unwritten is noticed.
        uint8_t level = 0xEE;
        uint16_t axles = 0xEEEE;
        EXPECT_EQ(decod_getAutoRaidLevelAndAxle(&c.controller.features, &c.controller.caps,
                                                c.drives, &level, &axles),
                  c.result);
        if (c.result == I2_RC_NO_ERROR) {
            EXPECT_EQ(level, c.level);
            EXPECT_EQ(axles, c.axles);
        }
    }
}

TEST(Axles, DefaultsAndValidity) {
    Controller c;  // limit 8 = 16 axles, RAID 5 and 6 axles of 16
    Controller fewAxles;
    // Both limits are lowered here, while RAID 6 axles keep their 16 drives. The rows for 80 and
    // 96 therefore divide by different sizes.
    fewAxles.caps.fc_u16MaxAxles = 2;
    fewAxles.caps.fc_u16MaxRaid5AxleDrives = 10;
    // For 80 and 96 on the first controller the expected counts equal eight drives to an axle,
    // rounded up: 16 give 2, 17 give 3 and 40 give 5. On the second they follow the axle sizes
    // instead: 30 drives over 10 and 40 over 16 both give 3. RAID 5 has one axle whatever the
    // count.
    struct Auto {
        const Controller& controller;
        uint32_t level;
        uint16_t drives;
        uint16_t axles;
    } defaults[] = {
        {c, 16, 8, 2},   {c, 81, 4, 2},  {c, 80, 16, 2}, {c, 80, 17, 3},
        {c, 96, 16, 2},  {c, 96, 40, 5}, {c, 5, 8, 1},   {fewAxles, 80, 30, 3},
        {fewAxles, 96, 40, 3},
    };
    for (const Auto& a : defaults) {
        uint16_t axles = 0;
        ASSERT_EQ(decod_getAutoAxle(&a.controller.features, &a.controller.caps, a.drives, a.level,
                                    &axles),
                  I2_RC_NO_ERROR);
        EXPECT_EQ(axles, a.axles) << "level " << a.level << " drives " << a.drives;
    }
    // An axle count must spread the drives evenly enough and keep each axle within its bounds. For
    // RAID 50, six drives on two axles are three each and valid, but on three axles just two each.
    // RAID 60 needs four each, so eight drives allow two axles and not three. Zero axles are
    // refused for these levels, whereas RAID 5 does not look at the axle count, so 7 passes.
    struct Valid {
        uint32_t level;
        uint16_t axles;
        uint16_t drives;
        int valid;
    } validity[] = {
        {16, 2, 8, 1}, {16, 3, 9, 0},  {81, 2, 32, 1}, {81, 2, 33, 0}, {80, 2, 6, 1},
        {80, 3, 6, 0}, {80, 1, 17, 0}, {80, 0, 8, 0},  {96, 2, 8, 1},  {96, 3, 8, 0},
        {96, 0, 8, 0}, {5, 7, 3, 1},
    };
    for (const Valid& v : validity)
        EXPECT_EQ(decod_isValidAxle(&c.features, &c.caps, v.level, v.axles, v.drives), v.valid)
            << "level " << v.level << " axles " << v.axles << " drives " << v.drives;
}

TEST(Axles, MinimumAxles) {
    Controller c;  // limits 8, 9 and 10 of 16
    Controller fewAxles;
    fewAxles.caps.fc_u16MaxAxles = 2;
    fewAxles.caps.fc_u16MaxRaid5AxleDrives = 10;
    // The minimum divides by the largest axle and rounds up: RAID 50 with axles of 16 holds 32
    // drives on two axles but needs three for 33. With axles of 10, 40 drives need four.
    struct Case {
        const Controller& controller;
        uint32_t level;
        uint16_t drives;
        uint16_t axles;
    } cases[] = {
        {c, 16, 8, 2},         {c, 81, 4, 2},         {c, 5, 40, 1},
        {c, 80, 32, 2},        {c, 80, 33, 3},        {c, 96, 64, 4},
        {fewAxles, 80, 40, 4}, {fewAxles, 96, 40, 2},
    };
    for (const Case& m : cases)
        EXPECT_EQ(decod_getMinimumAxle(&m.controller.caps, m.drives, m.level), m.axles)
            << "level " << m.level << " drives " << m.drives;
    // The function returns the count itself and has no result code, so 0 is its only way to report
    // bad input. Callers must test for it before dividing by the count.
    EXPECT_EQ(decod_getMinimumAxle(nullptr, 40, 80), 0);
}

// Limits 9 and 10 of 0 come from real devices: the level is then not offered
// and no axle count is valid, and nothing divides by them.
TEST(Axles, ZeroAxleLimits) {
    Controller zero;
    zero.caps.fc_u16MaxAxles = 2;
    zero.caps.fc_u16MaxRaid5AxleDrives = 0;
    zero.caps.fc_u16MaxRaid6AxleDrives = 0;
    // Compared with the usual list for eight drives, 5 and 6 are gone while 96 and 80 are still
    // listed. A listed level is therefore no proof that an axle count exists for it, which the
    // checks below show.
    EXPECT_EQ(levelsFor(zero, 8), (std::vector<uint32_t>{0, 96, 16, 80, 95}));
    EXPECT_EQ(decod_getMinimumAxle(&zero.caps, 40, 80), 0);
    EXPECT_EQ(decod_getMinimumAxle(&zero.caps, 40, 96), 0);
    uint16_t axles = 0;
    // Unlike the minimum, this function has a result code, so it reports the zero limit as an
    // error.
    EXPECT_EQ(decod_getAutoAxle(&zero.features, &zero.caps, 40, 80, &axles),
              I2_RC_INVALID_NUMBER_OF_AXLES);
    for (uint32_t level : {80u, 81u, 96u})
        EXPECT_EQ(decod_isValidAxle(&zero.features, &zero.caps, level, 2, 8), 0) << level;
    uint8_t level = 0;
    EXPECT_EQ(decod_getAutoRaidLevelAndAxle(&zero.features, &zero.caps, 3, &level, &axles),
              I2_RC_MAX_PHYSICAL_DRIVES_PER_DISK_ARRAY);
}

TEST(SupportedRaidLevels, TextsByModel) {
    Controller generous;
    Controller all = generous;
    all.features.fb_u32RaidLevels |= FEATURE_RAID_5P;
    // The model affects only 1E, which is dropped when the name is found in a fixed text. An empty
    // name is found in any text, so it hides 1E just as a null one does. A controller offering
    // every level at eight drives prints "All" instead of a list, even with a name that hides 1E.
    struct Case {
        const Controller& controller;
        uint16_t drives;
        const char* model;
        const char* text;
    } cases[] = {
        {generous, 2, "Veltrix9", "0 1 1E"},
        {generous, 2, "", "0 1"},  // an empty name is in every text
        {generous, 2, nullptr, "0 1"},
        {generous, 2, "Z12", "0 1"},
        {generous, 8, "Other", "0 5 6 60 10 50 1E"},
        {generous, 8, "Veltrix5", "0 5 6 60 10 50"},
        {all, 8, "", "All"},
        {generous, 1, "", "0"},
        {generous, 0, "Other", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[40] = "untouched";
        EXPECT_EQ(decod_getStringSupportedRAIDLevels(&c.controller.features, &c.controller.caps,
                                                     text, c.drives, c.model),
                  static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(text, c.text);
    }
    char text[40] = "untouched";
    // Missing features give length 0 and an empty text, so the buffer can still be printed after
    // the failure.
    EXPECT_EQ(decod_getStringSupportedRAIDLevels(nullptr, &generous.caps, text, 2, ""), 0);
    EXPECT_STREQ(text, "");
}

TEST(SmallChecks, ParityAlgorithmStripeEventLocationHostInterface) {
    // These are the levels built on parity, including the codes 0x50, 0x55, 0x60 and 0xF5.
    // Mirrored and striped ones such as 0x10 and 0x51 have no parity layout to choose.
    for (uint32_t level : {5u, 6u, 80u, 85u, 96u, 245u})
        EXPECT_TRUE(decod_isR5and6AlgorithmApplicable(level)) << level;
    for (uint32_t level : {0u, 1u, 16u, 81u, 95u}) EXPECT_FALSE(decod_isR5and6AlgorithmApplicable(level));
    EXPECT_EQ(decod_validateR5Algorithm(4), I2_RC_NO_ERROR);
    EXPECT_EQ(decod_validateR5Algorithm(5), I2_RC_INVALID_RAID5_ALGORITHM);
    // The index is the algorithm code. Codes 0 and 4 share a text, so a text cannot be turned back
    // into one code; 5 is the first that is unknown, matching the validation above.
    const char* algorithms[] = {"right asymmetric", "left symmetric", "right symmetric",
                                "left asymmetric", "right asymmetric", "unknown"};
    for (uint32_t code = 0; code < 6; ++code)
        EXPECT_STREQ(decod_getStringR5Algorithm(code), algorithms[code]) << code;
    EXPECT_STREQ(decod_getStringR5Algorithm(0xFFFFFFFF), "unknown");

    FeatureBits features{};
    // Bit n stands for a stripe of 16 shifted left by n: bit 3 gives 128 and bit 9 gives 8192. A
    // size between powers of two, such as 129, must not be rounded to a set bit.
    features.fb_u16StripeSizes = (1u << 3) | (1u << 9);  // 128 and 8192
    struct Stripe {
        uint32_t size;
        int supported;
    } stripes[] = {{128, 1}, {256, 0}, {8192, 1}, {4096, 0}, {64, 0}, {16384, 0}, {129, 0}};
    for (const Stripe& s : stripes)
        EXPECT_EQ(decod_isSupportedStripeSize(&features, s.size), s.supported) << s.size;

    // The codes are single bits and exactly one must be given, so the combinations 3 and 5 are
    // refused just like 0.
    struct Location {
        uint32_t code;
        uint32_t result;
    } locations[] = {{0, I2_RC_INVALID_EVENT_LOCATION}, {1, I2_RC_NO_ERROR},
                     {2, I2_RC_NO_ERROR},               {3, I2_RC_INVALID_EVENT_LOCATION},
                     {4, I2_RC_NO_ERROR},               {5, I2_RC_INVALID_EVENT_LOCATION}};
    for (const Location& l : locations)
        EXPECT_EQ(decod_validateEventLocation(l.code), l.result) << l.code;

    features.fb_u32HostInterface = 0x10000;
    EXPECT_TRUE(decod_isHostInterface(&features, 0x10000));
    EXPECT_FALSE(decod_isHostInterface(&features, 0x1));
    // Null features mean no interface is present, even when every bit is asked for.
    EXPECT_FALSE(decod_isHostInterface(nullptr, 0xFFFFFFFF));

    // The same codes as above, written in hex: 0x10 is 16 and 0x60 is 96. Plain RAID 5 has a
    // single digit and is not a hybrid.
    for (uint32_t level : {0x10u, 0x50u, 0x51u, 0x55u, 0x60u, 0xF5u})
        EXPECT_TRUE(decod_isHybridRAIDLevel(level));
    EXPECT_FALSE(decod_isHybridRAIDLevel(5));
}

}  // namespace
