// Enclosure, UPS, LUN and association replies; battery and UPS texts.
#include <cstdio>
#include <cstring>

#include "storage/decode/bytes.h"
#include "storage/decode/text_copy.h"
#include "storage/decode/reply_walk.h"
#include "tidecore/decode_common.h"
#include "tidecore/decode_units.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

constexpr uint32_t kUpsRecordSize = 96, kLunRecordSize = 128;
constexpr uint32_t kEnclIdAt = 15;

// Calls VISIT(record, length) for each enclosure record (8 + byte 7 bytes)
// that ends inside the data, until VISIT returns true.
template <typename Visit>
const uint8_t* walkEnclosures(const ReplyData& reply, Visit visit) {
    for (uint64_t at = 0; at + 8 <= reply.size;) {
        const uint8_t* record = reply.begin + at;
        const uint64_t length = 8 + uint64_t{record[7]};
        if (at + length > reply.size) break;
        if (visit(record, length)) return record;
        at += length;
    }
    return nullptr;
}

uint32_t locateIndexed(const void* buffer, uint32_t bufferSize, uint32_t recordSize,
                       uint32_t index, const uint8_t** record) {
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    if (record == nullptr) return I2_RC_INVALID_PARAMETER;
    if ((uint64_t{index} + 1) * recordSize > reply.size) return I2_RC_NOT_FOUND;
    *record = reply.begin + uint64_t{index} * recordSize;
    return I2_RC_NO_ERROR;
}

uint32_t holdTimeDivisor(uint16_t model, uint32_t size, uint16_t speed) {
    const uint8_t revision = model & 0xFF;
    if (model & 0x100) {
        if (revision < 0x11) return size >= 0x80000 ? 3300 : 2800;
        return size > 0xFFFFF ? 4676 : size >= 0x80000 ? 2806 : 1403;
    }
    if ((model >> 8) == 0x04) return size > 0x1FFFFF ? 2880 : size >= 0x100000 ? 1944 : 1080;
    if (model & 0x200) {
        if (revision < 0x11) return 1403;
        if (size > 0x1FFFFF) return 2880;
        if (size > 0xFFFFF) return 1944;
        if (size < 0x80000) return 1080;
        return speed == 667 ? 1008 : 1080;
    }
    if (model & 0x4000) return size > 0x7FFFF ? 1569 : size >= 0x40000 ? 785 : 471;
    return model == 0x8800 ? 1400 : 1403;
}

}  // namespace

extern "C" {

uint32_t decod_getBufferCountEnclInfo(const void* buffer, uint32_t bufferSize, uint32_t* count) {
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    if (count == nullptr) return I2_RC_INVALID_PARAMETER;
    uint32_t n = 0;
    walkEnclosures(reply, [&](const uint8_t*, uint64_t) {
        ++n;
        return false;
    });
    *count = n;
    return I2_RC_NO_ERROR;
}

uint32_t decod_locateBufferEnclInfo(const void* buffer, uint32_t bufferSize, uint32_t id,
                                    const uint8_t** record) {
    ReplyData reply;
    if (const uint32_t result = openReply(buffer, bufferSize, &reply)) return result;
    if (record == nullptr) return I2_RC_INVALID_PARAMETER;
    const uint8_t* found = walkEnclosures(reply, [&](const uint8_t* r, uint64_t length) {
        return length > kEnclIdAt && r[kEnclIdAt] >= id;
    });
    if (found == nullptr) return I2_RC_NOT_FOUND;
    *record = found;
    return I2_RC_NO_ERROR;
}

uint32_t decod_getBufferCountUPSStatus(const void* buffer, uint32_t bufferSize, uint32_t* count) {
    return countFixedRecords(buffer, bufferSize, kUpsRecordSize, false, count);
}
uint32_t decod_locateBufferUPSStatus(const void* buffer, uint32_t bufferSize, uint32_t index,
                                     const uint8_t** record) {
    return locateIndexed(buffer, bufferSize, kUpsRecordSize, index, record);
}
uint32_t decod_locateBufferUPSSetting(const void* buffer, uint32_t bufferSize, uint32_t index,
                                      const uint8_t** record) {
    return locateIndexed(buffer, bufferSize, kUpsRecordSize, index, record);
}
uint32_t decod_getBufferCountLunInfo(const void* buffer, uint32_t bufferSize, uint32_t* count) {
    return countFixedRecords(buffer, bufferSize, kLunRecordSize, false, count);
}
uint32_t decod_locateBufferLunInfo(const void* buffer, uint32_t bufferSize, uint32_t index,
                                   const uint8_t** record) {
    return locateIndexed(buffer, bufferSize, kLunRecordSize, index, record);
}

uint32_t decod_locateBufferAssnPrecise(const void* buffer, const uint8_t** item, uint16_t firstId,
                                       uint16_t secondId) {
    constexpr uint32_t kEntriesAt = 68, kEntrySize = 24, kItemAt = 8;
    if (buffer == nullptr || item == nullptr) return I2_RC_INVALID_PARAMETER;
    const uint32_t dataSize = headerDataSize(buffer);
    if (dataSize < 4) return I2_RC_NOT_FOUND;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const uint32_t entries = readU32(bytes, 64);
    for (uint64_t e = 0; e < entries; ++e) {
        const uint64_t at = kEntriesAt + e * kEntrySize;
        if (!endsInData(dataSize, at, kEntrySize)) break;
        const uint8_t* entry = bytes + at;
        if (readU16(entry, 0) == firstId && readU16(entry, 2) != 0 &&
            readU16(entry, kItemAt) == secondId) {
            *item = entry + kItemAt;
            return I2_RC_NO_ERROR;
        }
    }
    return I2_RC_NOT_FOUND;
}

uint32_t decod_getNumberBatteryHoldTime(const uint8_t* battery, const uint8_t* controller,
                                        const uint8_t* memory) {
    if (battery == nullptr || controller == nullptr || memory == nullptr) return 0;
    const uint32_t divisor =
        holdTimeDivisor(readU16(controller, 304), readU32(memory, 260), readU16(memory, 254));
    return readU16(battery, 40) * 72u / divisor;
}

int decod_getStringBatteryHoldTime(char* text, const uint8_t* battery, const uint8_t* controller,
                                   const uint8_t* memory) {
    const uint32_t hours = decod_getNumberBatteryHoldTime(battery, controller, memory);
    return std::sprintf(text, hours < 2 ? "%u hour" : "%u hours", hours);
}

int decod_getStringBatteryCellType(char* text, const uint8_t* battery) {
    switch (battery[47]) {
        case 0x11: return copyText(text, "1-Cell");
        case 4: return copyText(text, "4-Cell");
        case 2: return copyText(text, "2-Cell");
        default: return copyText(text, "Unknown");
    }
}

uint32_t decod_getStringUPSFactoryDate(char* text, uint16_t date) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int day = date & 0x1F, month = (date >> 5) & 0xF, years = date >> 9;
    const bool leap = (years & 0x3) == 0;
    const bool valid = day != 0 && month >= 1 && month <= 12 &&
                       day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (!valid) {
        copyText(text, "N/A");
        return I2_RC_INVALID_SETTING_FOR_DATE;
    }
    decod_getStringDate(text, month, day, 2000 + years);
    return I2_RC_NO_ERROR;
}

int decod_getStringUPSAutoReconditionSettings(char* text, uint32_t days) {
    if (days == 0) return copyText(text, "Disabled");
    return std::sprintf(text, "%d in days", static_cast<int>(days));
}

uint32_t decod_getStringUPSOpStatus(char* text, const uint8_t* status) {
    if (text == nullptr || status == nullptr) return I2_RC_INVALID_PARAMETER;
    switch (status[0] & 0xF) {
        case 1: std::strcpy(text, "OK"); break;
        case 2: std::strcpy(text, "Error"); return I2_RC_NO_ERROR;
        case 3: std::strcpy(text, "re-calibration"); break;
        default: break;
    }
    switch (status[1] & 0x3) {
        case 0: std::strcat(text, ", On AC"); break;
        case 1: std::strcat(text, ", On Battery"); break;
        default: break;
    }
    return I2_RC_NO_ERROR;
}

}  // extern "C"
