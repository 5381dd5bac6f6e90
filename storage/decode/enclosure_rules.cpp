// Enclosure rules by product code and platform byte.
#include <cstring>

#include "storage/decode/enclosure_product.h"
#include "tidecore/decode_enclosure_rules.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// The null checks come before the product tests throughout this file, so a caller that gets this
// result passed the pointer checks and only the product was refused.
constexpr uint32_t kNotThisProduct = I2_RC_COMMAND_NOT_SUPPORTED_BY_PRODUCT;

// f - n, or 0 when there are fewer fans.
uint8_t less(uint8_t f, uint8_t n) { return f > n ? static_cast<uint8_t>(f - n) : 0; }

// Products whose fans, blowers and sensors sit one to a unit.
bool singleUnitSeries(const EnclosureProduct& c) {
    // The platform byte counts as much as the code here: code 2 with platform byte 4 belongs to
    // the series. The blower count and the blower index both ask this test, which keeps a count of
    // 1 in step with one blower per unit.
    return c.platformRules() || c.within(4, 10) || c.is({32, 48, 49});
}

// The products whose temperature sensor places are known; VALUE their place.
bool tempSensorPlace(const EnclosureProduct& c, uint8_t i, uint8_t* value) {
    // This branch must come before the code <= 3 test. Code 2 with platform byte 4 and sensor 5
    // gives place 1 here, but would give 0 below.
    if (c.platformRules() || c.within(4, 10) || c.is({32, 48, 49}) || c.within(0x80, 0x82)) {
        *value = i >= 4 ? 1 : 0;
    } else if (c.code <= 3) {
        *value = 0;
    } else if (c.within(0xD0, 0xD8)) {
        *value = i == 0 ? 1 : 0;
    } else {
        // VALUE is left unwritten, so callers must look at the return value before they use it.
        return false;
    }
    return true;
}

// AT is a byte offset while PAIRS counts pairs: at 16 with 6 pairs fills bytes 16 to 27. SETTING
// must reach that far.
void writePairs(uint8_t* setting, uint32_t at, uint32_t pairs, uint8_t first, uint8_t second) {
    for (uint32_t i = 0; i < pairs; ++i) {
        setting[at + 2 * i] = first;
        setting[at + 2 * i + 1] = second;
    }
}

}  // namespace

extern "C" {

// Answers 1 or 0, not a result code, and a null record counts as 0.
int decod_isSEPVersionSupported(const EnclosureInfoRecord* info) {
    if (info == nullptr) return 0;
    const EnclosureProduct c(*info);
    // These codes are accepted before the platform word is looked at, so its value can't turn them
    // down.
    if (c.is({4, 7, 8, 48, 49})) return 1;
    // Tests one bit of the word, not the whole platform byte: 0x0418 has it set and gives 1 unless
    // the code is 6 or 22. A word with the bit set never reaches the last test.
    if (c.platformWord & 0x400) return c.is({6, 22}) ? 0 : 1;
    // 0x402A does not have bit 0x400 set, so this pair of word and code needs its own test.
    return c.platformWord == 0x402A && c.code == 192 ? 1 : 0;
}

// Takes the count from the record for most listed products, but a fixed 3 for codes 0 to 3. COUNT
// is written only on success.
uint32_t decod_getEnclFRULocatable(const EnclosureInfoRecord* info, uint8_t* count) {
    if (info == nullptr || count == nullptr) return I2_RC_INVALID_PARAMETER;
    const EnclosureProduct c(*info);
    // With platform byte 4 or 5 even code 2 uses the record's own count, because this test runs
    // before the fixed one.
    if (c.platformRules() || c.within(0xD0, 0xD2) || c.within(0xD5, 0xD8) || c.within(4, 10) ||
        c.is({0xE3, 32, 48, 49, 127, 129})) {
        *count = info->ei_u8NumLocatableFrus;
    } else if (c.code <= 3) {
        *count = 3;
    } else {
        // Codes 0xD3 and 0xD4 lie between the two ranges above and end here, unless the platform
        // byte is 4 or 5.
        return kNotThisProduct;
    }
    return I2_RC_NO_ERROR;
}

uint32_t decod_getEnclTempSensorLocationValue(const EnclosureInfoRecord* info, uint8_t* value,
                                              uint32_t index) {
    if (info == nullptr || value == nullptr) return I2_RC_INVALID_PARAMETER;
    uint8_t place = 0;
    // Only the low 8 bits of the index count, so 256 is treated as sensor 0. The local place keeps
    // VALUE untouched when the product is refused.
    if (!tempSensorPlace(EnclosureProduct(*info), static_cast<uint8_t>(index), &place)) {
        return kNotThisProduct;
    }
    *value = place;
    return I2_RC_NO_ERROR;
}

// Splits the fans into two groups. Both results are built in locals and stored together at the
// end, so a refused product changes neither output.
uint32_t decod_getEnclNumFan(const EnclosureInfoRecord* info, uint8_t* first, uint8_t* second) {
    if (info == nullptr || first == nullptr || second == nullptr) return I2_RC_INVALID_PARAMETER;
    const EnclosureProduct c(*info);
    const uint8_t f = info->ei_u8NumFans;
    uint8_t x = 0, y = 0;
    if (c.platformRules()) {
        // Masking the low two bits makes words 0x418 to 0x41B equal, and they give 2. That test
        // precedes the one for code 5, which gives 0; other records give 4. The first group stays
        // 0.
        y = (c.platformWord & ~0x3u) == 0x418 ? 2 : c.code == 5 ? 0 : 4;
    } else if (c.code <= 3) {
        // The first group fills up to 2 and the rest go to the second: 1 fan gives 1 and 0, 3 fans
        // give 2 and 1.
        x = f < 3 ? f : 2;
        y = f < 3 ? 0 : less(f, 2);
    } else if (c.within(4, 7)) {
        // The first group is 4 even if the record counts fewer: 6 fans give 4 and 2, 3 fans give 4
        // and 0.
        x = 4, y = less(f, 4);
    } else if (c.is({8, 0x80, 0x81})) {
        x = 2, y = less(f, 2);
    } else if (c.is({9, 10})) {
        x = 2, y = 2;
    } else if (c.code == 32) {
        // Both groups get the full count; it is not shared out between them.
        x = f, y = f;
    } else if (c.is({48, 49, 127, 0xE3}) || c.within(0xD0, 0xD8)) {
        x = f;
    } else if (c.code == 0x82) {
        x = 1;
    } else if (!c.is({0xC0, 0xE0, 0xE2})) {
        // Codes 0xC0, 0xE0 and 0xE2 skip this return and succeed with 0 and 0.
        return kNotThisProduct;
    }
    *first = x;
    *second = y;
    return I2_RC_NO_ERROR;
}

// Returns the id itself, so there is no separate error result: a null record and a product without
// a rule both give 0.
uint8_t decod_getEnclFanId(const EnclosureInfoRecord* info, uint32_t index) {
    if (info == nullptr) return 0;
    // The ids skip 2, so the fan at index 1 has id 3.
    static constexpr uint8_t kSpacedIds[] = {1, 3, 4, 5};
    const EnclosureProduct c(*info);
    const uint8_t i = static_cast<uint8_t>(index);
    // The range check guards the table read; index 4 and above give 0.
    const uint8_t spaced = i < 4 ? kSpacedIds[i] : 0;
    // The platform byte decides before the code does. Code 4 with platform byte 4 returns the
    // plain index, though code 4 alone would use the spaced ids.
    if (c.platform == 4) return i;
    if (c.platform == 5) return spaced;
    if (c.code <= 3 || c.is({5, 6, 9, 10, 48, 49, 127, 0xE3}) || c.within(0x80, 0x82)) return i;
    if (c.is({4, 7, 32})) return spaced;
    // With word 0x320 the index is the id. Otherwise index 0 gives 1, index 1 gives 3 and higher
    // ones give 0.
    if (c.code == 8) return c.platformWord == 0x320 ? i : i == 0 ? 1 : i == 1 ? 3 : 0;
    return 0;
}

uint32_t decod_getEnclNumBlowerPerCooling(const EnclosureInfoRecord* info, uint8_t* count) {
    if (info == nullptr || count == nullptr) return I2_RC_INVALID_PARAMETER;
    const EnclosureProduct c(*info);
    // Tested first so that codes 0 to 3 with platform byte 4 or 5 give 1 and not 2. Codes 0x80 to
    // 0x82 succeed with a count of 0, which differs from a refusal.
    if (singleUnitSeries(c)) {
        *count = 1;
    } else if (c.code <= 3) {
        *count = 2;
    } else if (c.within(0x80, 0x82)) {
        *count = 0;
    } else {
        return kNotThisProduct;
    }
    return I2_RC_NO_ERROR;
}

// Turns a flat blower index, counted from 0, into a unit and a place in it, both counted from 1.
// No product is refused: codes without a rule use the two-per-unit split.
uint32_t decod_getEnclBlowerIndex(const EnclosureInfoRecord* info, uint32_t blower, uint8_t* unit,
                                  uint8_t* blowerInUnit) {
    if (info == nullptr || unit == nullptr || blowerInUnit == nullptr) {
        return I2_RC_INVALID_PARAMETER;
    }
    const EnclosureProduct c(*info);
    const uint8_t i = static_cast<uint8_t>(blower);
    // Index 2 gives unit 3, blower 1 in this series. For codes 2 and 3 index 1 gives unit 1,
    // blower 2. Elsewhere index 3 gives unit 2, blower 2.
    if (singleUnitSeries(c)) {
        *unit = static_cast<uint8_t>(i + 1), *blowerInUnit = 1;
    } else if (c.is({2, 3})) {
        *unit = 1, *blowerInUnit = static_cast<uint8_t>(i + 1);
    } else {
        *unit = static_cast<uint8_t>(i / 2 + 1), *blowerInUnit = static_cast<uint8_t>(i % 2 + 1);
    }
    return I2_RC_NO_ERROR;
}

// Some branches fill only two of the four outputs, so the caller should set all four beforehand
// and not take success to mean that each was written.
uint32_t decod_getEnclSetting(uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d,
                              const uint8_t* setting, const EnclosureInfoRecord* info) {
    if (!a || !b || !c || !d || !setting || !info) return I2_RC_INVALID_PARAMETER;
    const EnclosureProduct p(*info);
    // All four bytes are read before the product is known, so SETTING must hold at least 18 bytes
    // for any product.
    const uint8_t s8 = setting[8], s9 = setting[9], s16 = setting[16], s17 = setting[17];
    const bool allFour = p.is({4, 7, 8, 32, 0xE3, 127}) || (p.platform == 4 && p.code == 211);
    if (allFour) {
        *a = s8, *b = s9, *c = s16, *d = s17;
    } else if ((p.platform == 5 || p.platform == 4) && p.code == 5) {
        *a = s8, *b = s9;
    } else if (p.platform == 5) {
        *c = s8, *d = s9;
    } else if (p.platform != 4 && p.code == 211) {
        // Code 211 with platform byte 4 or 5 was handled above, so this refuses it on the other
        // platforms. The last branch reads crossed: c and d from bytes 8 and 9, a and b from 16
        // and 17.
        return kNotThisProduct;
    } else {
        *c = s8, *d = s9, *a = s16, *b = s17;
    }
    return I2_RC_NO_ERROR;
}

// Writes repeated pairs from byte 8 on and leaves bytes 0 to 7 alone. The longest layout ends at
// byte 27, so SETTING needs 28 bytes for it.
uint32_t decod_setEnclSetting(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t* setting,
                              const EnclosureInfoRecord* info) {
    if (setting == nullptr || info == nullptr) return I2_RC_INVALID_PARAMETER;
    const EnclosureProduct p(*info);
    if (p.code == 4 || p.platform == 5) {
        for (uint32_t pair = 0; pair < 8; ++pair) {
            // Pairs 4 and 6 start at bytes 16 and 20 and take c and d; the other six pairs in
            // bytes 8 to 23 take a and b.
            const bool second = pair == 4 || pair == 6;
            writePairs(setting, 8 + 2 * pair, 1, second ? c : a, second ? d : b);
        }
    } else if (p.is({7, 8, 32})) {
        writePairs(setting, 8, 4, a, b);
        writePairs(setting, 16, 4, c, d);
    } else if (p.is({48, 49, 211})) {
        // Crossed compared with the branch above: c and d fill bytes 8 to 15, then a and b fill 16
        // to 27, six pairs instead of four.
        writePairs(setting, 8, 4, c, d);
        writePairs(setting, 16, 6, a, b);
    } else {
        return kNotThisProduct;
    }
    return I2_RC_NO_ERROR;
}

uint32_t decod_getEnclNumTempSensor(const EnclosureInfoRecord* info, uint8_t* count) {
    if (info == nullptr || count == nullptr) return I2_RC_INVALID_PARAMETER;
    uint8_t place = 0;
    // Uses the place lookup only as a product test. Whether it succeeds does not depend on the
    // index, so 0 serves, and the count and the place accept the same products.
    if (!tempSensorPlace(EnclosureProduct(*info), 0, &place)) return kNotThisProduct;
    *count = info->ei_u8NumTempSensors;
    return I2_RC_NO_ERROR;
}

uint32_t decod_getVoltageSensorStatusEx(char* dst, const EnclosureInfoRecord* info,
                                        uint32_t index, const void* status, const char* version) {
    if (dst == nullptr || info == nullptr || status == nullptr) return I2_RC_INVALID_PARAMETER;
    char range[40] = "";
    // The threshold text is compared only if the call gave a nonzero result. DST is not touched
    // when no usable range exists.
    if (decod_getStringVoltageHealthyThreshold(range, info, index) == 0 ||
        std::strcmp(range, "N/A") == 0 || std::strcmp(range, "Unknown") == 0) {
        return kNotThisProduct;
    }
    char voltage[16];
    // The reading is turned into text first because the threshold step takes both the voltage and
    // the range as strings. VERSION is passed on without a null check.
    decod_getStringVoltage(voltage, decod_getEnclVoltage(info, index, status, version));
    decod_getVoltageStatusByThreshold(dst, voltage, range);
    return I2_RC_NO_ERROR;
}

// No product has a rule for this query: non-null arguments give the not-supported result and the
// outputs stay unwritten. The six functions below work the same way.
uint32_t decod_getEnclTemperatureSettingRange(const EnclosureInfoRecord* info, uint8_t* low,
                                              uint8_t* high) {
    return info && low && high ? kNotThisProduct : I2_RC_INVALID_PARAMETER;
}
uint32_t decod_getEnclosureOpStatusEx(const EnclosureInfoRecord* info, const void* status,
                                      uint16_t* slots, uint32_t* slotCount) {
    return info && status && slots && slotCount ? kNotThisProduct : I2_RC_INVALID_PARAMETER;
}
uint32_t decod_getEnclosureOpStatus(const EnclosureInfoRecord* info, const void* status,
                                    uint16_t* opStatus) {
    return info && status && opStatus ? kNotThisProduct : I2_RC_INVALID_PARAMETER;
}
uint32_t decod_getEnclNumFanPerPSU(const EnclosureInfoRecord* info, uint8_t* count) {
    return info && count ? kNotThisProduct : I2_RC_INVALID_PARAMETER;
}
uint32_t decod_getEnclBlowerId(const EnclosureInfoRecord* info, uint32_t, uint8_t* id) {
    return info && id ? kNotThisProduct : I2_RC_INVALID_PARAMETER;
}
uint32_t decod_getEnclPSUFanSpeedThreshold(const EnclosureInfoRecord* info, uint32_t* low,
                                           uint32_t* high) {
    return info && low && high ? kNotThisProduct : I2_RC_INVALID_PARAMETER;
}
uint32_t decod_getEnclTempSensorLocation(const EnclosureInfoRecord* info, uint32_t,
                                         uint8_t* location) {
    return info && location ? kNotThisProduct : I2_RC_INVALID_PARAMETER;
}

}  // extern "C"
