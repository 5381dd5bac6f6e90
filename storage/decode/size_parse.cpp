// Size texts ("1.5GB", "12 MB", "100B") parsed into bytes.
#include <cctype>
#include <cstring>
#include <limits>
#include <string_view>

#include "tidecore/result_codes.h"
#include "tidecore/decode_common.h"

namespace {

struct UnitRule {
    char letter;
    uint64_t binary;
    uint64_t decimal;
    size_t maxTextBefore;  // characters before the two-letter unit
};

constexpr UnitRule kUnits[] = {
    {'K', 1ull << 10, 1000ull, 20},
    {'M', 1ull << 20, 1000000ull, 17},
    {'G', 1ull << 30, 1000000000ull, 14},
    {'T', 1ull << 40, 1000000000000ull, 11},
};

constexpr size_t kMinText = 2, kMaxText = 22, kMaxNumber = 19;

bool allDigits(std::string_view text) {
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

uint64_t decimalValue(std::string_view digits) {
    uint64_t value = 0;
    for (char c : digits) value = value * 10 + static_cast<uint64_t>(c - '0');
    return value;
}

uint32_t parseSize(const char* text, bool decimalUnits, uint64_t* bytes) {
    if (bytes == nullptr) return I2_RC_INVALID_PARAMETER;
    if (text == nullptr) return I2_RC_INVALID_SIZE;
    const size_t length = strnlen(text, kMaxText + 1);
    if (length < kMinText || length > kMaxText) return I2_RC_INVALID_SIZE;
    if (std::toupper(static_cast<unsigned char>(text[length - 1])) != 'B') return I2_RC_INVALID_SIZE;

    uint64_t multiplier = 1;
    size_t numberEnd = length - 1;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[length - 2])));
    for (const UnitRule& unit : kUnits) {
        if (unit.letter != letter) continue;
        multiplier = decimalUnits ? unit.decimal : unit.binary;
        numberEnd = length - 2;
        if (numberEnd > unit.maxTextBefore) return I2_RC_INVALID_SIZE;
    }

    std::string_view number(text, numberEnd);
    while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
    if (number.empty() || number.size() > kMaxNumber) return I2_RC_INVALID_SIZE;

    const size_t dot = number.find('.');
    const std::string_view integer = number.substr(0, dot);
    if (integer.empty() || !allDigits(integer)) return I2_RC_INVALID_SIZE;
    uint64_t hundredths = 0;
    if (dot != std::string_view::npos) {
        const std::string_view fraction = number.substr(dot + 1);
        if (fraction.empty() || !allDigits(fraction)) return I2_RC_INVALID_SIZE;
        hundredths = static_cast<uint64_t>(fraction[0] - '0') * 10;
        if (fraction.size() > 1) hundredths += static_cast<uint64_t>(fraction[1] - '0');
        if (multiplier == 1 && hundredths != 0) return I2_RC_INVALID_SIZE;
    }

    const uint64_t whole = decimalValue(integer);
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    if (whole > kMax / multiplier) return I2_RC_INVALID_SIZE;
    const uint64_t part = hundredths * multiplier / 100;
    if (whole * multiplier > kMax - part) return I2_RC_INVALID_SIZE;
    *bytes = whole * multiplier + part;
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

uint32_t decod_getSize(const char* text, uint64_t* bytes) { return parseSize(text, false, bytes); }

uint32_t decod_getSize1000Based(const char* text, uint64_t* bytes) {
    return parseSize(text, true, bytes);
}

}  // extern "C"
