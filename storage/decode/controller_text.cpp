// Texts of the controller's enumerated fields, and the settings parsed from
// texts.
#include <cstring>

#include "storage/decode/name_lookup.h"
#include "storage/decode/text_table.h"
#include "tidecore/decode_controller.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// Table text of the code's low 8 bits.
template <size_t N>
const char* lowByteText(const char* const (&table)[N], uint32_t code) {
    return tableText(table, code & 0xFFu);
}

constexpr const char* kDebugLevels[] = {nullptr, "Debug", "Info", "Warning",
                                        "Error",  "Fatal", "Silent"};
constexpr const char* kCoercionMethods[] = {"GBTruncate", "10GBTruncate", "GrpRounding",
                                            "TableRounding"};
constexpr const char* kMigrationStorage[] = {"DDF", "NVRAM"};

constexpr NamedCode kDebugLevelNames[] = {{"Debug", 1}, {"Info", 2},  {"Warning", 3},
                                          {"Error", 4}, {"Fatal", 5}, {"Silent", 6}};
constexpr NamedCode kBgaRateNames[] = {{"Low", 25}, {"Medium", 50}, {"High", 75}};
constexpr NamedCode kCoercionNames[] = {
    {"GBTruncate", 0}, {"10GBTruncate", 1}, {"GrpRounding", 2}, {"TableRounding", 3}};
constexpr NamedCode kMigrationStorageNames[] = {{"DDF", 0}, {"NVRAM", 1}};

template <size_t N>
uint32_t parseByName(const NamedCode (&rows)[N], const char* text, uint8_t* out,
                     uint32_t failure) {
    if (out == nullptr) return I2_RC_INVALID_PARAMETER;
    uint32_t code = 0;
    if (!codeByName(rows, text, &code)) return failure;
    *out = static_cast<uint8_t>(code);
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

const char* decod_getStringCtrlCmdProtocol(uint32_t code) {
    static constexpr const char* texts[] = {nullptr, "Other", "SCSI-2", "SCSI-3"};
    return lowByteText(texts, code);
}

const char* decod_getStringCtrlCacheLineSize(void) { return "8KB"; }

const char* decod_getStringControllerDebugLevel(uint32_t code) {
    return lowByteText(kDebugLevels, code);
}

uint32_t decod_getControllerDebugLevel(const char* text, uint8_t* level) {
    return parseByName(kDebugLevelNames, text, level, I2_RC_INVALID_CONTROLLER_DEBUG_LEVEL);
}

uint32_t decod_validateBgaRate(uint32_t rate) {
    return rate >= 1 && rate <= 100 ? I2_RC_NO_ERROR : I2_RC_INVALID_BACKGROUND_ACTIVITY_RATE;
}

uint32_t decod_getBgaRate(const char* text, uint8_t* rate) {
    return parseByName(kBgaRateNames, text, rate, I2_RC_INVALID_SETTING_PARAMETERS);
}

const char* decod_getStringBgaRate(uint32_t rate) {
    const uint32_t value = rate & 0xFFu;
    if (value < 31) return "Low";
    if (value < 71) return "Medium";
    if (value < 101) return "High";
    return kUnknownText;
}

uint32_t decod_getCtrlCoercionMethod(const char* text, uint8_t* method) {
    return parseByName(kCoercionNames, text, method, I2_RC_INVALID_SETTING_PARAMETERS);
}

const char* decod_getStringCtrlCoercionMethod(uint32_t code) {
    return lowByteText(kCoercionMethods, code);
}

const char* decod_getStringMigrationStorage(uint32_t code) {
    return lowByteText(kMigrationStorage, code);
}

uint32_t decod_getMigrationStorage(const char* text, uint8_t* storage) {
    return parseByName(kMigrationStorageNames, text, storage, I2_RC_INVALID_SETTING_PARAMETERS);
}

const char* decod_getStringMemoryType(uint32_t code) {
    static constexpr const char* texts[] = {nullptr, "DDR SDRAM", "DDR2 SDRAM", "DDR3 SDRAM",
                                            "DDR4 SDRAM"};
    return lowByteText(texts, code);
}

const char* decod_getStringFlashType(uint32_t code) {
    static constexpr const char* texts[] = {nullptr, "Flash Memory", "Flash Memory"};
    return lowByteText(texts, code);
}

const char* decod_getStringNvramType(uint32_t code) {
    static constexpr const char* texts[] = {nullptr, "FRAM", "SRAM"};
    return lowByteText(texts, code);
}

const char* decod_getStringMemoryECCType(uint32_t code) {
    static constexpr const char* texts[] = {"NO ECC", "ECC"};
    return lowByteText(texts, code);
}

const char* decod_getStringMasterMode(uint32_t code) {
    static constexpr const char* texts[] = {nullptr, "Not Applicable", "Master", "Slave"};
    return lowByteText(texts, code);
}

const char* decod_getStringActiveMode(uint32_t code) {
    static constexpr const char* texts[] = {nullptr, "Active", "Passive"};
    return lowByteText(texts, code);
}

const char* decod_getStringRedundancyStatus(uint32_t code) {
    static constexpr const char* texts[] = {"Not Redundant", "Redundant", "Critical"};
    return lowByteText(texts, code);
}

const char* decod_getStringRedundancyType(uint32_t code) {
    static constexpr const char* texts[] = {"N/A", "Active-Active", "Active-Standby",
                                            "Active-Active"};
    return lowByteText(texts, code);
}

int decod_getStringCacheMirroring(char* dst, uint32_t code) {
    const uint32_t value = code & 0xFFu;
    const char* text = value == 1 ? "Enabled" : value == 3 ? "Disabled" : "N/A";
    const size_t length = std::strlen(text);
    std::memcpy(dst, text, length + 1);
    return static_cast<int>(length);
}

const char* decod_getStringControllerRole(uint32_t flag) {
    return (flag & 0xFFu) != 0 ? "Primary" : "Secondary";
}

const char* decod_getStringReadinessStatus(uint32_t code) {
    static constexpr const char* texts[] = {"Active", "Standby"};
    return tableText(texts, code & 0xFFu, "N/A");
}

const char* decod_getStringLunmappingMethod(uint32_t code) {
    static constexpr const char* texts[] = {"WWN Based", "Slot Based"};
    return tableText(texts, code & 0xFFu, "N/A");
}

const char* decod_getStringPowerMgtSetting(uint32_t code) {
    static constexpr const char* texts[] = {"Disable", "Enable"};
    return lowByteText(texts, code);
}

const char* decod_getStringSGPIOType(uint32_t code) {
    static constexpr const char* texts[] = {
        "Default/Generic", "Chenbro",     "Supermicro", "Ci Design",         "TST",
        "AKIWA",           "JMR",         "iSTAR",      "AIC",               "AMI MG90735",
        "Direct LED",      "AMI MG9077",  "Newtech 72603101A", "AMI 918"};
    return lowByteText(texts, code);
}

}  // extern "C"
