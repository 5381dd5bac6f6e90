// Enclosure status values, unit texts, voltage sensors, FRU information and
// management network settings.
#include <cctype>
#include <iterator>
#include <cstdio>
#include <cstring>

#include "storage/decode/bytes.h"
#include "storage/decode/text_copy.h"
#include "storage/decode/enclosure_product.h"
#include "storage/decode/reply_walk.h"
#include "storage/decode/text_table.h"
#include "tidecore/decode_common.h"
#include "tidecore/decode_enclosure.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// The groups of the status buffer: start = base + the unit counts named.
enum class Group {
    FanStatus, PsuStatus, SlotLocation, Temperature, Voltage, FanSpeed, TempStatus,
    VoltageStatus, TempWarning, TempCritical, PollInterval, CtrlTemp, CtrlTempWarning,
    CtrlTempCritical
};

uint64_t groupStart(const EnclosureInfoRecord& e, Group group) {
    const uint64_t f = e.ei_u8NumFans, p = e.ei_u8NumPowerSupplies, s = e.ei_u8NumSlots,
                   v = e.ei_u8NumVoltageSensors, t = e.ei_u8NumTempSensors;
    const uint64_t tail = 2 * f + p + s + v + t;  // after the fan speed readings
    switch (group) {
        case Group::FanStatus: return 64;
        case Group::PsuStatus: return 64 + f;
        case Group::SlotLocation: return 64 + f + p;
        case Group::Temperature: return 66 + f + p + s;
        case Group::Voltage: return 69 + f + p + s + v;
        case Group::FanSpeed: return 69 + f + p + s + v + t;
        case Group::TempStatus: return 69 + tail;
        case Group::VoltageStatus: return 70 + tail + v;
        case Group::TempWarning: return 69 + tail;
        case Group::TempCritical: return 70 + tail;
        case Group::PollInterval: return 71 + tail;
        case Group::CtrlTemp: return 72 + tail;
        case Group::CtrlTempWarning: return 73 + tail;
        case Group::CtrlTempCritical: return 74 + tail;
    }
    return 0;
}

// Byte INDEX of GROUP, or 0 when it lies beyond the status buffer's data.
uint8_t statusByte(const EnclosureInfoRecord* info, const void* status, Group group,
                   uint32_t index = 0) {
    if (info == nullptr || status == nullptr) return 0;
    const uint64_t offset = groupStart(*info, group) + index;
    if (!endsInData(headerDataSize(status), offset, 1)) return 0;
    return readU8(status, offset);
}

constexpr const char* cls_pstrVoltageSensorTypes[] = {"3.3V", "5.0V", "12.0V", "1.1V", "1.2V", "1.0V"};
constexpr const char* cls_pstrVoltageHealthyThreshold[] = {
    "+/- 5% (3.13 - 3.46) V", "+/- 5% (4.75 - 5.25) V", "+/- 8% (11.04 - 12.96) V",
    "+/- 10%(0.99 - 1.21) V", "+/- 10%(1.08 - 1.32) V", "+/- 5% (1.14 - 1.26) V",
    "+/- 10%(2.97 - 3.63) V", "+/- 10%(4.5 - 5.5) V  ", "+/- 5% (10.8 - 13.2) V",
    "+/- 10%(0.9 - 1.1) V  ", "+/- 10%(2.81 - 3.80) V"};
constexpr const char* kRange12V5 = "+/- 5% (11.4 - 12.6) V";
constexpr const char* kRange12V5Platform = "+/- 5%(11.4 - 12.6) V";
constexpr const char* kRange5V5Platform = "+/- 5% (4.7 - 5.3) V";

// A sensor's name and kind; a null name means the product names no sensor.
struct Sensor {
    const char* name;
    uint8_t kind;
};

Sensor named(uint32_t n, uint32_t kind) {
    if (n >= std::size(cls_pstrVoltageSensorTypes)) return {kUnknownText, 0};
    return {cls_pstrVoltageSensorTypes[n], static_cast<uint8_t>(kind)};
}

constexpr uint8_t k33 = 1, k50 = 2, k120 = 3, k11 = 4, k12 = 5;

Sensor voltageSensor(const EnclosureProduct& c, uint32_t i) {
    if (c.within(0xD0, 0xD2) || c.within(0xD4, 0xD8)) return named(i, i);
    if (c.code == 0xD3) return named(i + 1, i);
    if (c.is({0xE3, 127})) return {"N/A", 0};
    const bool series48 = c.is({48, 49});
    switch (i) {
        case 0:
        case 1:
            if (series48) return i == 0 ? Sensor{"1.2V", k12} : Sensor{"1.0V", k120};
            if (!c.within(0x80, 0x82) && !c.platformRules()) return named(i, i + 1);
            if (c.code == 5) return i == 0 ? Sensor{"12.0V", 2} : Sensor{"5.0V", 3};
            return named(i + 1, i + 2);
        case 2:
            if (c.is({5, 6, 9, 10}) || c.code < 4) return {"12.0V", k120};
            if (c.is({4, 7, 8, 32})) return {"5.0V", k50};
            if (series48) return {"3.3V", k33};
            return {nullptr, 0};
        case 3: return series48 ? Sensor{"1.2V", k12} : Sensor{"12.0V", k120};
        case 4:
            if (c.is({7, 8, 32})) return {"1.2V", k12};
            if (series48) return {"1.0V", k120};
            return {"1.1V", k11};
        case 5: return series48 ? Sensor{"3.3V", k33} : Sensor{kUnknownText, 0};
        default: return {kUnknownText, 0};
    }
}

const char* range(uint32_t n) { return tableText(cls_pstrVoltageHealthyThreshold, n); }

// The healthy range text of sensor I; null when the product names none.
const char* healthyRange(const EnclosureProduct& c, uint32_t i) {
    if (c.within(0xD0, 0xD2) || c.within(0xD4, 0xD7)) {
        const bool lowRail = c.platformWord >= 0x4300 && c.platformWord <= 0x47FF &&
                             (c.platformWord & 0xFF) == 0xD9;
        return i == 2 && lowRail ? kRange12V5 : range(i);
    }
    if (c.code == 0xD8) return i == 2 ? kRange12V5 : range(i);
    if (c.code == 0xD3) return range(i + 1);
    if (c.is({0xE3, 127})) return "N/A";
    const bool series48 = c.is({48, 49});
    const bool series5 = c.is({5, 10, 21, 26});
    switch (i) {
        case 0:
            if (series5) return range(8);
            if (c.within(0x80, 0x82)) return range(1);
            if (c.platformRules()) return kRange5V5Platform;
            return series48 ? range(4) : range(0);
        case 1:
            if (series5) return range(1);
            if (c.platformRules()) return kRange12V5Platform;
            if (c.within(0x80, 0x82)) return range(2);
            return series48 ? range(9) : range(1);
        case 2:
            if (c.is({5, 6, 9, 10}) || c.code < 4) return range(2);
            if (c.is({4, 7, 8, 32})) return range(1);
            if (series48) return range(10);
            return nullptr;
        case 3: return series48 ? range(4) : range(2);
        case 4:
            if (c.is({7, 8, 32})) return range(4);
            return series48 ? range(9) : range(3);
        case 5: return series48 ? range(10) : kUnknownText;
        default: return kUnknownText;
    }
}

}  // namespace

extern "C" {

uint8_t decod_getEnclFanStatus(const EnclosureInfoRecord* e, uint32_t i, const void* s) {
    return statusByte(e, s, Group::FanStatus, i);
}
uint8_t decod_getEnclPsuStatus(const EnclosureInfoRecord* e, uint32_t i, const void* s) {
    return statusByte(e, s, Group::PsuStatus, i);
}
uint8_t decod_getEnclSlotLocation(const EnclosureInfoRecord* e, uint32_t i, const void* s) {
    return statusByte(e, s, Group::SlotLocation, i);
}
uint8_t decod_getEnclTemperature(const EnclosureInfoRecord* e, uint32_t i, const void* s) {
    return statusByte(e, s, Group::Temperature, i);
}
uint8_t decod_getVoltageStatus(const EnclosureInfoRecord* e, uint32_t i, const void* s) {
    return statusByte(e, s, Group::VoltageStatus, i);
}
uint8_t decod_getEnclTemperatueStatus(const EnclosureInfoRecord* e, uint32_t i, const void* s) {
    if (e == nullptr) return 0;
    const EnclosureProduct c(*e);
    if (c.platform == 4 || c.is({0, 1, 2, 3, 5, 6, 9, 10})) return 1;
    return statusByte(e, s, Group::TempStatus, i);
}
uint8_t decod_getEnclPollInterval(const EnclosureInfoRecord* e, const void* s) {
    return statusByte(e, s, Group::PollInterval);
}
uint8_t decod_getEnclCtrlTemp(const EnclosureInfoRecord* e, const void* s) {
    return statusByte(e, s, Group::CtrlTemp);
}
uint8_t decod_getEnclTempThWarning(const EnclosureInfoRecord* e, const void* s) {
    return statusByte(e, s, Group::TempWarning);
}
uint8_t decod_getEnclTempThCritical(const EnclosureInfoRecord* e, const void* s) {
    return statusByte(e, s, Group::TempCritical);
}
uint8_t decod_getEnclCtrlTempThWarning(const EnclosureInfoRecord* e, const void* s) {
    return statusByte(e, s, Group::CtrlTempWarning);
}
uint8_t decod_getEnclCtrlTempThCritical(const EnclosureInfoRecord* e, const void* s) {
    return statusByte(e, s, Group::CtrlTempCritical);
}

uint32_t decod_getMaxNumOfFrus(const EnclosureInfoRecord* e, uint8_t type, uint8_t* count) {
    if (e == nullptr || count == nullptr) return I2_RC_INVALID_PARAMETER;
    switch (type) {
        case FRU_TYPE_CONTROLLER: *count = e->ei_u8MaxControllers; break;
        case FRU_TYPE_ENCLOSURE_PROCESSOR: *count = e->ei_u8MaxEnclProcessors; break;
        case FRU_TYPE_BATTERY: *count = e->ei_u8MaxBatteries; break;
        case FRU_TYPE_COOLING_UNIT: *count = e->ei_u8MaxCoolingUnits; break;
        case FRU_TYPE_POWER_SUPPLY: *count = e->ei_u8NumPowerSupplies; break;
        case FRU_TYPE_BACKPLANE:
        case FRU_TYPE_DAUGHTER_CARD: *count = 1; break;
        default: return I2_RC_INVALID_FRU_TYPE;
    }
    return I2_RC_NO_ERROR;
}

uint32_t decod_getEnclFanSpeed(const EnclosureInfoRecord* e, uint32_t i, const void* s) {
    const uint32_t r = statusByte(e, s, Group::FanSpeed, i);
    if (r == 0 || r == 0xFF) return 0;
    const EnclosureProduct c(*e);
    const uint32_t byHundreds = r * 100, byPeriod = 1350000 / (4 * r);
    if (c.platform == 5) return byHundreds;
    if (c.within(0xD0, 0xD8) || c.is({0xE3, 127, 4, 7, 8, 32, 48, 49})) return byHundreds;
    if (c.is({5, 6, 9, 10}) || c.code < 4 || c.within(0x80, 0x82)) return byPeriod;
    return c.platform == 4 ? byPeriod : 0;
}

uint8_t decod_getEnclVoltage(const EnclosureInfoRecord* e, uint32_t i, const void* s,
                             const char* version) {
    const uint8_t value = statusByte(e, s, Group::Voltage, i);
    const bool readsHigh = version != nullptr && std::strcmp(version, "6.00.0000.01") >= 0 &&
                           std::strcmp(version, "6.00.0000.30") < 0;
    if (readsHigh && (value >> 4) == 5 && (value & 0xF) >= 3) return value - 1;
    return value;
}

uint32_t decod_getNumOfMissingPD(const void* buffer) {
    if (buffer == nullptr) return 0;
    const uint32_t dataSize = headerDataSize(buffer);
    if (dataSize < 272) return 0;
    const uint32_t n = readU16(buffer, 66);
    return endsInData(dataSize, 72, uint64_t{264} * n) ? n : 0;
}

uint32_t decod_locateFruInfo(const void* buffer, const uint8_t** record) {
    if (buffer == nullptr || record == nullptr) return I2_RC_INVALID_PARAMETER;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (headerDataSize(buffer) < 256) return I2_RC_INVALID_DATA_BUFFER;
    if (bytes[64] != 'C' || bytes[65] != 'V') return I2_RC_INVALID_DATA_BUFFER;
    *record = bytes + 64;
    return I2_RC_NO_ERROR;
}

uint32_t decod_locateNetworkSettings(const void* buffer, uint32_t bufferSize, uint16_t kind,
                                     uint16_t a, uint16_t b, const uint8_t** record) {
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    if (record == nullptr) return I2_RC_INVALID_PARAMETER;
    const uint8_t* found = nullptr;
    if (kind == 5 || kind == 7) {
        for (uint64_t at = 0; at + 4 <= reply.size;) {
            const uint8_t* r = reply.begin + at;
            const uint64_t next = at + 4 + readU16(r, 2);
            if (next > reply.size) break;
            if (readU16(r, 0) == kind && next - at >= 10 && readU16(r, 4) == a &&
                readU16(r, 8) == b) {
                found = r + 8;
            }
            at = next;
        }
    } else if (kind == 4 && reply.size >= 8 && readU16(reply.begin, 0) == 4 &&
               readU16(reply.begin, 4) == a) {
        const uint32_t n = readU16(reply.begin, 6);
        for (uint64_t i = 0; i < n && 8 + (i + 1) * 152 <= reply.size && found == nullptr; ++i) {
            const uint8_t* r = reply.begin + 8 + i * 152;
            if (readU16(r, 0) == b) found = r;
        }
    }
    if (found == nullptr) return I2_RC_MGMT_PORT_NOT_FOUND;
    *record = found;
    return I2_RC_NO_ERROR;
}

const char* decod_getStringEnclosureType(uint32_t code) {
    static const char* const texts[] = {"Kestrix-3U-15Bay", "KelpShore-3U-15Bay",
                                        "Kestrix-2U-12Bay", "Kestrix-2U-8Bay"};
    return tableText(texts, code & 0xFF);
}

const char* decod_getStringFruType(uint16_t type) {
    static const char* const texts[] = {"Controller",   "Storage Enclosure Processor",
                                        "Battery Backup Unit", "Cooling Unit",
                                        "Power Supply Unit",   "Backplane",
                                        "Daughter Card"};
    return tableText(texts, type);
}

const char* decod_getStringFanStatus(uint32_t status, uint32_t flags) {
    if ((status & 0xFF) >= 3 && (flags & ~0x10u) == 1) return "Off";
    return decod_getStringBlowerStatus(status);
}

const char* decod_getStringBlowerStatus(uint32_t status) {
    static const char* const texts[] = {"Functional", "Malfunction", "Not Installed"};
    return tableText(texts, status);
}

const char* decod_getStringPsuStatus(uint32_t status) {
    static constexpr CodedText rows[] = {{0, "Powered On and Functional"},
                                        {1, "Powered Off and Functional"},
                                        {16, "Detected and Powered On"},
                                        {17, "Detected and Powered Off"},
                                        {32, "Not Present"},
                                        {33, "Present"}};
    return codeText(rows, status & 0xFF);
}

const char* decod_getStringBatteryStatus(uint32_t status) {
    static const char* const texts[] = {"Charging",    "Discharging", "FullyCharged",
                                        "Malfunction", "Recondition", "Shutdown"};
    return tableText(texts, status & 0xFF);
}

const char* decod_getStringPortLinkStatus(uint32_t status) {
    static const char* const texts[] = {nullptr, "Up", "Down", "Error"};
    return tableText(texts, status & 0xFF);
}

int decod_getStringVoltageStatus(char* dst, uint32_t status) {
    static const char* const texts[] = {"Malfunctioning", "Operational", "Not Present"};
    return copyText(dst, tableText(texts, status, "N/A"));
}

const char* decod_getStringTemperaturStatus(uint32_t value, uint32_t warning, uint32_t critical) {
    value &= 0xFF;
    if (value < (warning & 0xFF)) return "normal";
    if (value < (critical & 0xFF)) return "warning";
    return "critical";
}

int decod_getStringTemperature(char* dst, int celsius, int present) {
    if (present == 0) return copyText(dst, "Not present");
    // C x 9/5 rounded down, which is C x 471861 >> 18 for every reading up
    // to 65535 degrees; below zero the shift's slightly large factor would
    // put exact values one degree low (-40C as -41F).
    const int64_t ninths = int64_t{celsius} * 9;
    const int64_t fahrenheit = (ninths >= 0 ? ninths / 5 : -((-ninths + 4) / 5)) + 32;
    return std::sprintf(dst, "%dC/%dF", celsius, static_cast<int>(fahrenheit));
}

int decod_getStringVoltage(char* dst, uint8_t value) {
    if (value == 0) return copyText(dst, "Not present");
    return std::sprintf(dst, "%d.%dV", value >> 4, value & 0xF);
}

int decod_getStringBatteryDate(char* dst, uint16_t packed) {
    return decod_getStringDate(dst, (packed >> 5) & 0xF, packed & 0x1F, (packed >> 9) + 1980);
}

int decod_getStringBatterySerialNum(char* dst, uint32_t serial, const uint8_t* battery) {
    if (battery != nullptr && (battery[305] & 0x2) != 0) return copyText(dst, "N/A");
    return std::sprintf(dst, "%d", static_cast<int>(serial & 0xFFFF));
}

int decod_getStringBatteryChemistryType(char* dst, const uint8_t* field) {
    if (!std::isprint(field[0])) return copyText(dst, "N/A");
    size_t length = 6;
    while (length > 0 && !std::isprint(field[length - 1])) --length;
    std::memcpy(dst, field, length);
    dst[length] = '\0';
    return static_cast<int>(length);
}

int decod_getStringVoltageSensorType(char* dst, const EnclosureInfoRecord* info, uint32_t index,
                                     uint8_t* kind) {
    if (dst == nullptr || info == nullptr || kind == nullptr) return 0;
    const Sensor sensor = voltageSensor(EnclosureProduct(*info), index);
    if (sensor.name == nullptr) return 0;
    *kind = sensor.kind;
    return copyText(dst, sensor.name);
}

int decod_getStringVoltageHealthyThreshold(char* dst, const EnclosureInfoRecord* info,
                                           uint32_t index) {
    if (dst == nullptr || info == nullptr) return 0;
    const char* text = healthyRange(EnclosureProduct(*info), index);
    return text == nullptr ? 0 : copyText(dst, text);
}

char* decod_getVoltageStatusByThreshold(char* dst, const char* voltage, const char* range) {
    float value = 0, low = 0, high = 0;
    int percent = 0;
    const bool read = voltage != nullptr && range != nullptr &&
                      std::sscanf(voltage, "%fV", &value) == 1 &&
                      std::sscanf(range, "+/- %d%% (%f - %f) V", &percent, &low, &high) == 3;
    std::strcpy(dst, read && low <= value && value <= high ? "Operational" : "Malfunctioning");
    return dst;
}

}  // extern "C"
