// Addresses, dates and times parsed from their texts.
#include <cctype>
#include <cstring>
#include <array>
#include <optional>
#include <string_view>

#include "tidecore/result_codes.h"
#include "tidecore/decode_common.h"

namespace {

// Splits TEXT at SEPARATOR into exactly N fields, or nothing.
template <size_t N>
std::optional<std::array<std::string_view, N>> splitExactly(std::string_view text, char separator) {
    std::array<std::string_view, N> fields;
    size_t index = 0;
    while (true) {
        const size_t at = text.find(separator);
        if (index == N) return std::nullopt;
        fields[index++] = text.substr(0, at);
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    if (index != N) return std::nullopt;
    return fields;
}

// A number of 1 to MAXDIGITS digits in BASE (10 or 16).
std::optional<unsigned> number(std::string_view field, size_t maxDigits, unsigned base) {
    if (field.empty() || field.size() > maxDigits) return std::nullopt;
    unsigned value = 0;
    for (char c : field) {
        const auto u = static_cast<unsigned char>(c);
        unsigned digit;
        if (std::isdigit(u)) {
            digit = static_cast<unsigned>(u - '0');
        } else if (base == 16 && std::isxdigit(u)) {
            digit = static_cast<unsigned>(std::tolower(u) - 'a' + 10);
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
        if (value > 0xFFFF) return std::nullopt;  // far beyond every field's range
    }
    return value;
}

std::string_view boundedText(const char* text, size_t limit) {
    return std::string_view(text, strnlen(text, limit + 1));
}

uint32_t parseIPv4(const char* text, uint32_t type, uint8_t* address) {
    if (type != 4) return I2_RC_NOT_IMPLEMENTED;
    if (text == nullptr) return I2_RC_INVALID_IP_ADDRESS;
    const std::string_view view = boundedText(text, 15);
    if (view.size() < 7 || view.size() > 15) return I2_RC_INVALID_IP_ADDRESS;
    const auto fields = splitExactly<4>(view, '.');
    if (!fields) return I2_RC_INVALID_IP_ADDRESS;
    uint8_t bytes[4];
    for (size_t i = 0; i < 4; ++i) {
        const auto value = number((*fields)[i], 3, 10);
        if (!value || *value > 255) return I2_RC_INVALID_IP_ADDRESS;
        bytes[i] = static_cast<uint8_t>(*value);
    }
    if (address != nullptr) std::memcpy(address, bytes, 4);
    const bool allZero = (bytes[0] | bytes[1] | bytes[2] | bytes[3]) == 0;
    return allZero ? I2_RC_IP_ADDRESS_ALL_ZERO : I2_RC_NO_ERROR;
}

// Days of MONTH (1-12) in YEAR; every fourth year is a leap year, which holds
// for the whole range of years accepted.
unsigned daysInMonth(unsigned year, unsigned month) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && year % 4 == 0) return 29;
    return days[month - 1];
}

}  // namespace

extern "C" {

uint32_t decod_retrieveIPAddress(const char* text, uint32_t type, uint8_t* address) {
    if (address == nullptr) return I2_RC_INVALID_PARAMETER;
    return parseIPv4(text, type, address);
}

uint32_t decod_validateIPAddress(const char* text, uint32_t type) {
    return parseIPv4(text, type, nullptr);
}

uint32_t decod_retrieveMACAddress(const char* text, uint8_t* mac) {
    if (mac == nullptr) return I2_RC_INVALID_PARAMETER;
    if (text == nullptr) return I2_RC_INVALID_SETTING_PARAMETERS;
    const std::string_view view = boundedText(text, 31);
    if (view.size() < 17 || view.size() > 31) return I2_RC_INVALID_SETTING_PARAMETERS;
    const auto fields = splitExactly<6>(view, ':');
    if (!fields) return I2_RC_INVALID_SETTING_PARAMETERS;
    uint8_t bytes[6];
    unsigned any = 0;
    for (size_t i = 0; i < 6; ++i) {
        const auto value = number((*fields)[i], 31, 16);
        if (!value || *value > 255) return I2_RC_INVALID_SETTING_PARAMETERS;
        bytes[i] = static_cast<uint8_t>(*value);
        any |= *value;
    }
    if (any == 0) return I2_RC_IP_ADDRESS_ALL_ZERO;
    std::memcpy(mac, bytes, 6);
    return I2_RC_NO_ERROR;
}

uint32_t decod_retrieveDate(const char* text, int* year, int* month, int* day) {
    if (year == nullptr || month == nullptr || day == nullptr) return I2_RC_INVALID_PARAMETER;
    if (text == nullptr) return I2_RC_INVALID_SETTING_FOR_DATE;
    const auto fields = splitExactly<3>(boundedText(text, 10), '/');
    if (!fields) return I2_RC_INVALID_SETTING_FOR_DATE;
    const auto y = number((*fields)[0], 4, 10);
    const auto m = number((*fields)[1], 2, 10);
    const auto d = number((*fields)[2], 2, 10);
    if (!y || !m || !d || *y < 1970 || *y > 2037 || *m < 1 || *m > 12 || *d < 1 ||
        *d > daysInMonth(*y, *m))
        return I2_RC_INVALID_SETTING_FOR_DATE;
    *year = static_cast<int>(*y) - 1900;
    *month = static_cast<int>(*m) - 1;
    *day = static_cast<int>(*d);
    return I2_RC_NO_ERROR;
}

uint32_t decod_retrieveTime(const char* text, int* hour, int* minute, int* second) {
    if (hour == nullptr || minute == nullptr || second == nullptr) return I2_RC_INVALID_PARAMETER;
    if (text == nullptr) return I2_RC_INVALID_SETTING_FOR_TIME;
    const auto fields = splitExactly<3>(boundedText(text, 8), ':');
    if (!fields) return I2_RC_INVALID_SETTING_FOR_TIME;
    const auto h = number((*fields)[0], 2, 10);
    const auto m = number((*fields)[1], 2, 10);
    const auto s = number((*fields)[2], 2, 10);
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return I2_RC_INVALID_SETTING_FOR_TIME;
    *hour = static_cast<int>(*h);
    *minute = static_cast<int>(*m);
    *second = static_cast<int>(*s);
    return I2_RC_NO_ERROR;
}

}  // extern "C"

