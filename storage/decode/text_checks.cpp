// Text checks and converters of the settings calls, number and event texts.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "storage/decode/text_copy.h"
#include "tidecore/decode_text_checks.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

bool nameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

}  // namespace

extern "C" {

uint32_t decod_getBinaryFromString(uint8_t* bytes, uint16_t* length, const char* text,
                                   uint16_t textLength) {
    if (text == nullptr || textLength == 0) return I2_RC_NO_ERROR;
    if (bytes == nullptr || length == nullptr) return I2_RC_INVALID_PARAMETER;
    for (uint32_t i = 0; i < textLength; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return I2_RC_INVALID_PARAMETER;
    }
    for (uint32_t group = 0; group * 8 < textLength; ++group) {
        uint32_t value = 0;
        for (uint32_t i = group * 8; i < textLength && i < group * 8 + 8; ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
            value = value << 4 | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        for (int b = 0; b < 4; ++b) bytes[group * 4 + b] = static_cast<uint8_t>(value >> (8 * b));
    }
    *length = static_cast<uint16_t>((textLength + 1u) / 2);
    return I2_RC_NO_ERROR;
}

uint32_t decod_validateStringUsername(const char* text) {
    if (text == nullptr) return I2_RC_INVALID_USERNAME;
    for (const char* c = text; *c != '\0'; ++c) {
        if (!nameCharacter(*c)) return I2_RC_INVALID_USERNAME;
    }
    return I2_RC_NO_ERROR;
}

uint32_t decod_validateStringAlias(const char* text) {
    if (text == nullptr || text[0] == ' ') return I2_RC_INVALID_CHARACTER_IN_ALIAS;
    for (const char* c = text; *c != '\0'; ++c) {
        if (!nameCharacter(*c) && *c != ' ') return I2_RC_INVALID_CHARACTER_IN_ALIAS;
    }
    return I2_RC_NO_ERROR;
}

const char* decod_getStringSMTPAuthentication(uint32_t code) {
    switch (code & 0xFF) {
        case 1: return "Login";
        case 2: return "Plain";
        case 3: return "No";
        default: return "Yes";
    }
}

int decod_getStringStatsNumber(uint64_t value, char* dst) {
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%" PRIu64, value);
    int out = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) dst[out++] = ',';
        dst[out++] = digits[i];
    }
    dst[out] = '\0';
    return out;
}

uint32_t decod_getStrEventSpecificData(char* dst, uint32_t dstSize, const uint8_t* event) {
    if (dst == nullptr || event == nullptr) return I2_RC_OPERATION_FAILED;
    if (dstSize < 73) return I2_RC_BUFFER_IS_TOO_SMALL;
    char* out = dst;
    for (int i = 0; i < 32; ++i) {
        out += std::sprintf(out, "%02X", event[16 + i]);
        if (i == 8 || i == 16 || i == 24) *out++ = ' ';
    }
    *out = '\0';
    return I2_RC_NO_ERROR;
}

int decod_getRAID6ParityPace(char* dst, uint32_t code) {
    if ((code & 0xFF) == 1) return copyText(dst, "narrow pace");
    return std::sprintf(dst, "wide pace (%d)", static_cast<int>(code & 0xFF));
}

int decod_getRAID6CodecScheme(char* dst, uint32_t code) {
    switch (code & 0xFF) {
        case 1: return copyText(dst, "P+Q");
        case 2:
        case 3: return copyText(dst, "Q+Q");
        default: return copyText(dst, "Unknown");
    }
}

}  // extern "C"
