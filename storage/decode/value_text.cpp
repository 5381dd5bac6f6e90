// Texts of general values: names, identifiers, revisions, addresses and the
// small enumerations.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "tidecore/result_codes.h"
#include "storage/decode/text_table.h"
#include "tidecore/decode_common.h"

using namespace tidecore::decode;

namespace {

int fixedWidthText(char* dst, const uint8_t* field, uint32_t width) {
    uint32_t begin = 0;
    while (begin < width && field[begin] == ' ') ++begin;
    uint32_t end = begin;
    while (end < width && field[end] != '\0') ++end;
    while (end > begin && field[end - 1] == ' ') --end;
    const uint32_t length = end - begin;
    std::memcpy(dst, field + begin, length);
    dst[length] = '\0';
    return static_cast<int>(length);
}

}  // namespace

extern "C" {

const char* decod_getStringNotApplicable(void) { return "N/A"; }

const char* decod_getStringNotSupported(void) { return "Not Supported"; }

int decod_getStringWWN(char* dst, const uint8_t* w) {
    return std::sprintf(dst, "%02x%02x-%02x%02x-%02x%02x-%02x%02x", w[0], w[1], w[2], w[3], w[4],
                        w[5], w[6], w[7]);
}

int decod_getStringWWN1(char* dst, const uint8_t* w) {
    return std::sprintf(dst, "%02x%02x%02x%02x%02x%02x%02x%02x", w[0], w[1], w[2], w[3], w[4],
                        w[5], w[6], w[7]);
}

int decod_getStringAlias(char* dst, const uint8_t* alias, uint32_t length) {
    std::memcpy(dst, alias, length);
    dst[length] = '\0';
    return static_cast<int>(std::strlen(dst));
}

int decod_getStringSATAFRUInfo(char* dst, const uint8_t* field, uint32_t width) {
    return fixedWidthText(dst, field, width);
}

int decod_getStringCustName(char* dst, const uint8_t* field) {
    return fixedWidthText(dst, field, 24);
}
int decod_getStringCustModel(char* dst, const uint8_t* field) {
    return fixedWidthText(dst, field, 16);
}
int decod_getStringCustPartNo(char* dst, const uint8_t* field) {
    return fixedWidthText(dst, field, 16);
}
int decod_getStringCustSerialNo(char* dst, const uint8_t* field) {
    return fixedWidthText(dst, field, 16);
}
int decod_getStringCustRev(char* dst, const uint8_t* field) {
    return fixedWidthText(dst, field, 8);
}

const char* decod_getStringUserPrivilege(uint32_t code) {
    static const char* const texts[] = {"None", "View", "Maintenance", "Power", "Super"};
    return tableText(texts, code);
}

const char* decod_getStringDaemonStatus(uint32_t code) {
    static const char* const texts[] = {"Error", "Started", "Stopped"};
    return tableText(texts, code, "Error");
}

const char* decod_getStringDaemonStartupType(uint32_t code) {
    static const char* const texts[] = {"None", "Automatic", "Manual"};
    return tableText(texts, code);
}

const char* decod_getStringImportError(uint32_t code) {
    static const char* const texts[] = {
        "File is ready to be imported",    "File has syntex warning",
        "File has data error",             "File type is not supported",
        "File format is not recongnizable", "Unknown import error"};
    return tableText(texts, code);
}

const char* decod_getStringImportType(uint32_t code) {
    static const char* const texts[] = {nullptr, "User Database", "Event Customization"};
    return tableText(texts, code);
}

const char* decod_getStringFeatureEnable(uint32_t flag) { return flag ? "Enabled" : "Disabled"; }

const char* decod_getStringFeatureSupport(uint32_t flag) { return flag ? "Yes" : "No"; }

const char* decod_getStringFeatureOn(uint32_t flag) { return flag ? "On" : "Off"; }

int decod_getStringSubsysInterConnectType(char* dst) { return std::sprintf(dst, "unsupported"); }

int decod_getStringSubsysInterface(char* dst, uint32_t code) {
    static const char* const texts[] = {"TBT", "USB"};
    const char* text = tableText(texts, code, nullptr);
    return text != nullptr ? std::sprintf(dst, "%s", text) : 0;
}

uint32_t decod_getStringIPAddress(char* dst, uint32_t type, const uint8_t* a) {
    size_t first;
    if (type == 4) {
        first = 0;
    } else if (type == 6) {
        first = 12;
    } else {
        return I2_RC_INVALID_IP_ADDRESS_TYPE;
    }
    std::sprintf(dst, "%d.%d.%d.%d", a[first], a[first + 1], a[first + 2], a[first + 3]);
    return I2_RC_NO_ERROR;
}

int decod_getStringMACAddress(char* dst, const uint8_t* m) {
    return std::sprintf(dst, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
}

int decod_getStringFwRevision(char* dst, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return std::sprintf(dst, "%u.%02u.%04u.%02u", a, b, c, d);
}

int decod_getStringFwRevisionNewFormat(char* dst, uint32_t a, uint32_t b, uint32_t c,
                                       uint32_t d) {
    return std::sprintf(dst, "%u.%02u.%02u.%04u", a, b, d, c);
}

int decod_getStringSwRevision(char* dst, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return std::sprintf(dst, "%u.%02u.%02u.%04u", a, b, c, d);
}

const char* decod_getStringFeaturePort(uint32_t code) {
    static const char* const texts[] = {"none", "Port1", "Port2", "Port3", "Port4"};
    return tableText(texts, code, "none");
}

const char* decod_getStringSlavePort(uint32_t bits) {
    static char text[100];
    if (bits < 1 || bits > 31) return "none";
    text[0] = '\0';
    for (int bit = 0; bit < 4; ++bit) {
        if (bits & (1u << bit)) {
            char port[8];
            std::sprintf(port, ",Port%d", bit + 1);
            std::strcat(text, port);
        }
    }
    return text[0] == ',' ? text + 1 : text;
}

const char* decod_getStringFeatureLag(uint32_t code) {
    static const char* const texts[] = {"none",   "Trunk1", "Trunk2", nullptr, "Trunk3",
                                        nullptr,  nullptr,  nullptr,  "Trunk4"};
    return tableText(texts, code, nullptr);
}

int decod_stringCompareNoCase(const char* a, const char* b) {
    const size_t lengthA = std::strlen(a);
    const size_t lengthB = std::strlen(b);
    const size_t common = lengthA < lengthB ? lengthA : lengthB;
    for (size_t i = 0; i < common; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (lengthA == lengthB) return 0;
    return lengthA < lengthB ? -1 : 1;
}

}  // extern "C"
