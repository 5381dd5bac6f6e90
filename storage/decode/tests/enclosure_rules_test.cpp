// Capability tests and the enclosure rules by product code and platform.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "reply_fixture.h"
#include "tidecore/decode_capability.h"
#include "tidecore/decode_enclosure_rules.h"
#include "tidecore/result_codes.h"

namespace {

// The result these calls give for a product without a rule. The tests pair it with an output that
// keeps its preset value, so a refusal has to leave the caller's variable alone.
constexpr uint32_t kNo = I2_RC_COMMAND_NOT_SUPPORTED_BY_PRODUCT;
// Minus one can't be mistaken for a real answer, because the outputs are unsigned bytes. The loop
// below turns it into two expectations: kNo as the result and 77 still in the output.
constexpr int kAny = -1;  // the output is not written

// All fields not set here are zero. The six fans and nine locatable FRUs show up in the table
// wherever an answer matches the record's own count, as in the rows with 9 locatable, while
// product 0 gives 3 whatever the record says.
EnclosureInfoRecord product(uint8_t code, uint16_t platformWord = 0) {
    EnclosureInfoRecord info{};
    info.ei_u8ProductCode = code;
    info.ei_u16Platform = platformWord;
    info.ei_u8NumFans = 6;
    info.ei_u8NumLocatableFrus = 9;
    return info;
}

TEST(Capability, FeatureWordsAndFlags) {
    FeatureBits bits{};
    // A capability query answers 1 as soon as one bit of the mask is present: 0x0004 meets mask
    // 0x6 in bit 0x4, though bit 0x2 is missing, and shares nothing with mask 0x1.
    bits.fb_u16DriveInterface = 0x0004;
    bits.fb_u32RaidLevels = 0x100000;
    EXPECT_EQ(decod_isDriveInterface(&bits, 0x6), 1);
    EXPECT_EQ(decod_isDriveInterface(&bits, 0x1), 0);
    EXPECT_EQ(decod_isRAIDLevel(&bits, 0x100000), 1);
    // A null record counts as a missing feature and reads 0, so callers get no separate error.
    EXPECT_EQ(decod_isRAIDLevel(nullptr, 0x100000), 0);
    // Writing raw bytes pins the field offsets as well as the logic. The 32-bit RAID word starts
    // at byte 64, so 0x10 in byte 66 is its third byte in little-endian order, 0x10 << 16 =
    // 0x100000.
    uint8_t raw[sizeof(FeatureBits)] = {};
    raw[32] = 0x04;
    raw[66] = 0x10;
    EXPECT_EQ(decod_isDriveInterface(reinterpret_cast<FeatureBits*>(raw), 0x4), 1) << "byte 32";
    EXPECT_EQ(decod_isRAIDLevel(reinterpret_cast<FeatureBits*>(raw), 0x100000), 1) << "byte 64";
    // These queries take the flag word by value. 0x2 stands for VLAN and not for SLP, 0x1 for
    // multi-node, and neither of the two bits means link aggregation.
    EXPECT_EQ(decod_isVlanSupported(0x2), 1);
    EXPECT_EQ(decod_isSlpSupported(0x2), 0);
    EXPECT_EQ(decod_isMultiNodeSupported(0x1), 1);
    EXPECT_EQ(decod_isLinkAggrSupported(0x3), 0);
}

// The platform word can change or supply the answers for one product code. Product 8 moves from
// fan ids 3 and 0 to 1 and 4 on platform 0x0320, and product 11 is refused most answers on
// platform 0 but has them on 0x0400. On 0x0418 its second fan count drops from 4 to 2.
TEST(EnclosureRules, EvaluationTableByProduct) {
    struct Case {
        uint8_t code;
        uint16_t platform;
        int locatable;           // decod_getEnclFRULocatable, or kAny with 0x117
        int place0, place4;      // decod_getEnclTempSensorLocationValue of sensors 0 and 4
        int fans1, fans2;        // decod_getEnclNumFan with 6 fans
        int fanId1, fanId4;      // decod_getEnclFanId of fans 1 and 4
        int blowers;             // decod_getEnclNumBlowerPerCooling
        // The blower index counts from zero and both results from one. Blower 3 becomes 3 / n + 1
        // and 3 % n + 1: unit 2, blower 2 for n = 2, unit 4, blower 1 for n = 1, and unit 1,
        // blower 4 for n = 4. Product 2 follows n = 4 although its blowers column holds 2, so
        // neither answer can be derived from the other.
        int unit3, blower3;      // decod_getEnclBlowerIndex of blower 3
    } cases[] = {
        {0, 0, 3, 0, 0, 2, 4, 1, 4, 2, 2, 2},
        {2, 0, 3, 0, 0, 2, 4, 1, 4, 2, 1, 4},
        {4, 0, 9, 0, 1, 4, 2, 3, 0, 1, 4, 1},
        {5, 0, 9, 0, 1, 4, 2, 1, 4, 1, 4, 1},
        {8, 0, 9, 0, 1, 2, 4, 3, 0, 1, 4, 1},
        {8, 0x0320, 9, 0, 1, 2, 4, 1, 4, 1, 4, 1},
        {9, 0, 9, 0, 1, 2, 2, 1, 4, 1, 4, 1},
        {32, 0, 9, 0, 1, 6, 6, 3, 0, 1, 4, 1},
        {48, 0, 9, 0, 1, 6, 0, 1, 4, 1, 4, 1},
        {0x80, 0, kAny, 0, 1, 2, 4, 1, 4, 0, 2, 2},
        {0x82, 0, kAny, 0, 1, 1, 0, 1, 4, 0, 2, 2},
        {0xC0, 0, kAny, kAny, kAny, 0, 0, 0, 0, kAny, 2, 2},
        {0xD4, 0, kAny, 1, 0, 6, 0, 0, 0, kAny, 2, 2},
        {0xD5, 0, 9, 1, 0, 6, 0, 0, 0, kAny, 2, 2},
        {0xE3, 0, 9, kAny, kAny, 6, 0, 1, 4, kAny, 2, 2},
        {11, 0, kAny, kAny, kAny, kAny, kAny, 0, 0, kAny, 2, 2},
        {11, 0x0400, 9, 0, 1, 0, 4, 1, 4, 1, 4, 1},
        {5, 0x0500, 9, 0, 1, 0, 0, 3, 0, 1, 4, 1},
        {11, 0x0418, 9, 0, 1, 0, 2, 1, 4, 1, 4, 1},
        {11, 0x041B, 9, 0, 1, 0, 2, 1, 4, 1, 4, 1},
    };
    for (const Case& c : cases) {
        const EnclosureInfoRecord info = product(c.code, c.platform);
        // The code is cast to int because a uint8_t would be streamed as a character.
        const auto name = ::testing::Message() << "code " << int(c.code) << " platform 0x"
                                               << std::hex << c.platform;
        // No row expects 77, so finding it afterwards proves that the call wrote nothing.
        uint8_t out = 77, out2 = 77;
        const uint32_t locatable = decod_getEnclFRULocatable(&info, &out);
        EXPECT_EQ(locatable, c.locatable == kAny ? kNo : 0u) << name;
        EXPECT_EQ(out, c.locatable == kAny ? 77 : c.locatable) << name;

        out = 77;
        EXPECT_EQ(decod_getEnclTempSensorLocationValue(&info, &out, 0), c.place0 == kAny ? kNo : 0u)
            << name;
        EXPECT_EQ(out, c.place0 == kAny ? 77 : c.place0) << name;
        out = 77;
        decod_getEnclTempSensorLocationValue(&info, &out, 0x104);  // the low byte counts
        EXPECT_EQ(out, c.place4 == kAny ? 77 : c.place4) << name;

        // Both outputs are preset again because the sensor call above may have written out; a
        // refusal would otherwise be compared with a stale place.
        out = 77, out2 = 77;
        EXPECT_EQ(decod_getEnclNumFan(&info, &out, &out2), c.fans1 == kAny ? kNo : 0u) << name;
        EXPECT_EQ(out, c.fans1 == kAny ? 77 : c.fans1) << name;
        EXPECT_EQ(out2, c.fans2 == kAny ? 77 : c.fans2) << name;

        // The fan id is the return value itself, so there is no room for kNo: product 11 on
        // platform 0 simply reads 0.
        EXPECT_EQ(decod_getEnclFanId(&info, 1), c.fanId1) << name;
        EXPECT_EQ(decod_getEnclFanId(&info, 4), c.fanId4) << name;

        out = 77;
        EXPECT_EQ(decod_getEnclNumBlowerPerCooling(&info, &out), c.blowers == kAny ? kNo : 0u)
            << name;
        EXPECT_EQ(out, c.blowers == kAny ? 77 : c.blowers) << name;

        // This call succeeds for each row, even where the blower count above was refused. The
        // assertion stops the test on failure, since the two outputs would then mean nothing.
        ASSERT_EQ(decod_getEnclBlowerIndex(&info, 3, &out, &out2), I2_RC_NO_ERROR) << name;
        EXPECT_EQ(out, c.unit3) << name;
        EXPECT_EQ(out2, c.blower3) << name;
    }
}

TEST(EnclosureRules, EnclosureProcessorVersions) {
    struct Case {
        uint8_t code;
        // The word is stored as the platform word. It decides for product 192, where 0x402A is
        // supported and 0x4020 is not, while the code decides between 192 and 193, which differ on
        // the same 0x402A.
        uint16_t word;
        int expected;
    } cases[] = {
        {22, 0x0400, 0}, {6, 0x0400, 0}, {23, 0x0400, 1}, {192, 0x402A, 1}, {192, 0x4020, 0},
        {193, 0x402A, 0}, {7, 0, 1},     {49, 0, 1},       {3, 0, 0},
    };
    for (const Case& c : cases) {
        const EnclosureInfoRecord info = product(c.code, c.word);
        EXPECT_EQ(decod_isSEPVersionSupported(&info), c.expected) << int(c.code) << " " << c.word;
    }
}

TEST(EnclosureRules, SettingBytesByProduct) {
    // Reading: bytes 8, 9, 16, 17 of the setting record.
    uint8_t setting[28] = {};
    // Four different values, none of them zero, so a swapped pair is noticed and 0 can stand for
    // an output that was not written.
    setting[8] = 0x18, setting[9] = 0x19, setting[16] = 0x26, setting[17] = 0x27;
    struct Read {
        uint8_t code;
        uint16_t platform;
        uint32_t result;
        // Product 7 takes a and b from bytes 8 and 9, and c and d from 16 and 17. Product 11 on
        // platform 0 takes the two pairs the other way round. On platform 0x0500 a single pair is
        // filled from bytes 8 and 9: a and b for product 5, c and d for product 11.
        uint8_t a, b, c, d;  // 0 = left as it was
    } reads[] = {
        {7, 0, 0, 0x18, 0x19, 0x26, 0x27},      {5, 0x0500, 0, 0x18, 0x19, 0, 0},
        {11, 0x0500, 0, 0, 0, 0x18, 0x19},      {211, 0x0400, 0, 0x18, 0x19, 0x26, 0x27},
        {11, 0x0400, 0, 0x26, 0x27, 0x18, 0x19}, {211, 0, kNo, 0, 0, 0, 0},
        {11, 0, 0, 0x26, 0x27, 0x18, 0x19},
    };
    for (const Read& r : reads) {
        const EnclosureInfoRecord info = product(r.code, r.platform);
        uint8_t a = 0, b = 0, c = 0, d = 0;
        EXPECT_EQ(decod_getEnclSetting(&a, &b, &c, &d, setting, &info), r.result) << int(r.code);
        EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{r.a, r.b, r.c, r.d}))
            << int(r.code) << " platform " << r.platform;
    }

    // Returns the record from byte 8 on, so element 0 of the expected lists is record byte 8. The
    // 0xEE filling shows which bytes the call left alone.
    auto written = [](uint8_t code, uint16_t platform, uint32_t expected) {
        const EnclosureInfoRecord info = product(code, platform);
        std::vector<uint8_t> record(28, 0xEE);
        EXPECT_EQ(decod_setEnclSetting(1, 2, 3, 4, record.data(), &info), expected) << int(code);
        return std::vector<uint8_t>(record.begin() + 8, record.end());
    };
    using V = std::vector<uint8_t>;
    // The first pair fills bytes 8 to 15, then the second and first pairs take turns up to byte
    // 23. Bytes 24 to 27 stay untouched.
    EXPECT_EQ(written(4, 0, 0), (V{1, 2, 1, 2, 1, 2, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2,
                                   0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(written(11, 0x0500, 0), written(4, 0, 0));
    EXPECT_EQ(written(8, 0, 0), (V{1, 2, 1, 2, 1, 2, 1, 2, 3, 4, 3, 4, 3, 4, 3, 4,
                                   0xEE, 0xEE, 0xEE, 0xEE}));
    // Here the second pair comes first, and the first pair runs on to the end of the record, so no
    // filling is left.
    EXPECT_EQ(written(211, 0, 0), (V{3, 4, 3, 4, 3, 4, 3, 4, 1, 2, 1, 2, 1, 2, 1, 2,
                                     1, 2, 1, 2}));
    // Reading and writing have separate rules: product 11 on platform 0 can be read but not
    // written, and product 211 on platform 0 the reverse.
    EXPECT_EQ(written(11, 0, kNo), V(20, 0xEE));
}

TEST(EnclosureRules, EvaluationsWithoutRules) {
    const EnclosureInfoRecord info = product(7);
    uint8_t count = 77;
    EXPECT_EQ(decod_getEnclNumTempSensor(&info, &count), I2_RC_NO_ERROR);
    EXPECT_EQ(count, 0);
    const EnclosureInfoRecord other = product(11);
    EXPECT_EQ(decod_getEnclNumTempSensor(&other, &count), kNo);

    // A voltage judged against its healthy range: sensor 2 of product 7 is 5.0 V.
    decode_test::ReplyBuffer status(16);
    status.u8(69 + 6 + 2, 0x51);  // after the six fan status bytes
    char text[16];
    // A voltage byte holds volts in the high half and tenths in the low half: 0x51 is 5.1 V and
    // within the range, 0x56 is 5.6 V and outside it.
    ASSERT_EQ(decod_getVoltageSensorStatusEx(text, &info, 2, status.data(), nullptr), I2_RC_NO_ERROR);
    EXPECT_STREQ(text, "Operational");
    status.u8(69 + 6 + 2, 0x56);
    decod_getVoltageSensorStatusEx(text, &info, 2, status.data(), nullptr);
    EXPECT_STREQ(text, "Malfunctioning");
    EXPECT_EQ(decod_getVoltageSensorStatusEx(text, &other, 2, status.data(), nullptr), kNo);

    uint8_t low = 0, high = 0;
    uint16_t slots[3];
    uint32_t slotCount = 0, a = 0, b = 0;
    // The calls from here on refuse even product 7, which has answers elsewhere in this file.
    EXPECT_EQ(decod_getEnclTemperatureSettingRange(&info, &low, &high), kNo);
    EXPECT_EQ(decod_getEnclosureOpStatusEx(&info, status.data(), slots, &slotCount), kNo);
    EXPECT_EQ(decod_getEnclosureOpStatus(&info, status.data(), slots), kNo);
    EXPECT_EQ(decod_getEnclNumFanPerPSU(&info, &low), kNo);
    EXPECT_EQ(decod_getEnclBlowerId(&info, 0, &low), kNo);
    EXPECT_EQ(decod_getEnclPSUFanSpeedThreshold(&info, &a, &b), kNo);
    EXPECT_EQ(decod_getEnclTempSensorLocation(&info, 0, &low), kNo);
    // A null record is reported as a bad parameter, not as an unsupported product.
    EXPECT_EQ(decod_getEnclBlowerId(nullptr, 0, &low), I2_RC_INVALID_PARAMETER);
}

}  // namespace
