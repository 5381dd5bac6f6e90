// SAS log pages decoded into the fixed fields of a drive's health record.
#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "tidecore/smart_scsi.h"

namespace tidecore::decode {
namespace {

constexpr uint8_t kKeptPages[] = {0x2F, 0x0D, 0x10, 0x0E, 0x03, 0x02, 0x05, 0x06, 0x07, 0x15, 0x2E, 0x37, 0x3E};

uint64_t be(const uint8_t* at, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) value = (value << 8) | at[i];
    return value;
}

// The bytes of PAGE that may be read: the header's page length + 4, bounded
// by what arrived and by the data area; 0 without a whole header or with
// another page code.
size_t pageEnd(const uint8_t* page, size_t received, int code) {
    if (!page || received < 4) return 0;
    if (code >= 0 && (page[0] & 0x3F) != code) return 0;
    const size_t declared = 4 + be(page + 2, 2);
    return std::min({declared, received, size_t{SMART_DATA_AREA_BYTES}});
}

// Calls VISIT(code, value, length) for every parameter that lies whole
// inside the first END bytes of PAGE.
template <typename Visit>
void walkParameters(const uint8_t* page, size_t end, Visit&& visit) {
    for (size_t at = 4; at + 4 <= end;) {
        const size_t length = page[at + 3];
        if (at + 4 + length > end) return;
        visit(static_cast<uint16_t>(be(page + at, 2)), page + at + 4, length);
        at += 4 + length;
    }
}

// The big-endian number of a value's last min(LENGTH, 8) bytes.
uint64_t counterValue(const uint8_t* value, size_t length) {
    const size_t width = std::min<size_t>(length, 8);
    return be(value + length - width, width);
}

}  // namespace
}  // namespace tidecore::decode

using namespace tidecore::decode;

extern "C" {

int scsiLogPageFlagIndex(uint8_t code) {
    for (size_t i = 0; i < sizeof kKeptPages; ++i)
        if (kKeptPages[i] == code) return static_cast<int>(i);
    return -1;
}

void scsiDecodeSupportedLogPages(const uint8_t* page, size_t received, uint8_t* record) {
    const size_t end = pageEnd(page, received, 0x00);
    if (!record) return;
    for (size_t at = 4; at < end; ++at) {
        const int flag = scsiLogPageFlagIndex(page[at] & 0x3F);
        if (flag >= 0) record[SMART_SCSI_PAGE_FLAGS + flag] = 1;
    }
}

void scsiDecodeTemperature(const uint8_t* page, size_t received, uint8_t* record) {
    const size_t end = pageEnd(page, received, 0x0D);
    if (!record) return;
    if (end > 9) record[SMART_SCSI_TEMPERATURE] = page[9];
    if (end > 15) record[SMART_SCSI_TRIP_TEMPERATURE] = page[15];
}

void scsiDecodeStartStopLog(const uint8_t* page, size_t received, uint8_t* record) {
    const size_t end = pageEnd(page, received, 0x0E);
    if (!record || end < 4 + 3) return;
    walkParameters(page, end, [&](uint16_t code, const uint8_t* value, size_t length) {
        if ((code == 3 || code == 4) && length >= 4) {
            const uint32_t cycles = static_cast<uint32_t>(be(value, 4));
            if (cycles != 0xFFFFFFFFu)
                writeU16(record, code == 4 ? SMART_SCSI_START_STOP_ACCUMULATED : SMART_SCSI_START_STOP_SPECIFIED,
                         static_cast<uint16_t>(cycles));
        } else if (code == 1) {
            std::memset(record + SMART_SCSI_YEAR, 0, 4);
            std::memset(record + SMART_SCSI_WEEK, 0, 2);
            if (length == 6) {
                std::memcpy(record + SMART_SCSI_YEAR, value, 4);
                std::memcpy(record + SMART_SCSI_WEEK, value + 4, 2);
            } else {
                record[SMART_SCSI_YEAR] = '0';
                record[SMART_SCSI_WEEK] = '0';
            }
        }
    });
}

void scsiDecodeSelfTestInProgress(const uint8_t* page, size_t received, uint8_t* record) {
    const size_t end = pageEnd(page, received, 0x10);
    if (!record) return;
    record[SMART_SCSI_SELFTEST_RUNNING] = (end >= 9 && be(page + 2, 2) == 400 && (page[8] & 0x0F) == 15) ? 1 : 0;
}

void scsiDecodeErrCounterPage(const uint8_t* page, size_t received, uint8_t* counters) {
    if (!counters) return;
    std::memset(counters, 0, 72);
    const size_t end = pageEnd(page, received, -1);
    if (end < 4 + 4) return;
    walkParameters(page, end, [&](uint16_t code, const uint8_t* value, size_t length) {
        const size_t slot = code < 7 ? code : 7;
        counters[slot] = 1;
        platform::writeLe(counters, 8 + 8 * slot, counterValue(value, length), 8);
    });
}

void scsiDecodeNonMediumErrPage(const uint8_t* page, size_t received, uint8_t* errors) {
    if (!errors) return;
    std::memset(errors, 0, 28);
    const size_t end = pageEnd(page, received, 0x06);
    walkParameters(page, end, [&](uint16_t code, const uint8_t* value, size_t length) {
        const size_t flag = code == 0x0000 ? 0 : code == 0x8009 ? 10 : code == 0x8015 ? 19 : 1;
        errors[flag] = 1;
        if (flag != 1) platform::writeLe(errors, flag == 0 ? 2 : flag + 1, counterValue(value, length), 8);
    });
}

}  // extern "C"
