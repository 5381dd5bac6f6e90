// What a SATA drive's IDENTIFY data and SMART values say it supports.
#include "bytes.h"
#include "tidecore/smart_ata.h"

namespace tidecore::decode {
namespace {

// Answers questions about a drive's features from the IDENTIFY words and SMART value bytes in its
// record. The public queries return 1 or 0, and -1 for a null record, so callers should compare
// with 1 instead of testing for non-zero. Only ataDecodeSmartSelfExecStatus writes to the record.
uint16_t identifyWord(const uint8_t* record, size_t word) { return readU16(record, SMART_ATA_IDENTIFY + 2 * word); }

// Words 83, 84 and 87 carry their bits only when bits 15-14 are 01.
bool wordValid(uint16_t word) { return (word & 0xC000) == 0x4000; }

uint8_t value(const uint8_t* record, size_t at) { return record[SMART_ATA_VALUES + at]; }

int logCapable(const uint8_t* record, uint16_t bit) {
    if (!record) return -1;
    // Below 64, word 80 has no bit from 6 up set; words 84 and 87 are then passed over, and bit 0
    // of byte 370 answers for either log.
    if (identifyWord(record, 80) < 64) return value(record, 370) & 1;
    const uint16_t w84 = identifyWord(record, 84), w87 = identifyWord(record, 87);
    if ((wordValid(w84) && (w84 & bit)) || (wordValid(w87) && (w87 & bit))) return 1;
    return value(record, 370) & 1;
}

}  // namespace
}  // namespace tidecore::decode

using namespace tidecore::decode;

extern "C" {

int ataIsSmartEnabled(const uint8_t* record) {
    if (!record) return -1;
    return wordValid(identifyWord(record, 87)) && (identifyWord(record, 85) & 1) ? 1 : 0;
}

int ataIsSmartSupport(const uint8_t* record) {
    if (!record) return -1;
    return wordValid(identifyWord(record, 83)) && (identifyWord(record, 82) & 1) ? 1 : 0;
}

int ataIsGeneralPurposeLoggingCapable(const uint8_t* record) {
    if (!record) return -1;
    const uint16_t w84 = identifyWord(record, 84), w87 = identifyWord(record, 87);
    // A valid word 84 decides alone: 0x4000 gives 0 even if word 87 has bit 5 set.
    if (wordValid(w84)) return (w84 >> 5) & 1;
    if (wordValid(w87)) return (w87 >> 5) & 1;
    return 0;
}

int ataIsSmartErrorLogCapable(const uint8_t* record) { return logCapable(record, 1u << 0); }

int ataIsSmartTestLogCapable(const uint8_t* record) { return logCapable(record, 1u << 1); }

int ataIsSupportOfflineAbort(const uint8_t* record) { return record ? (value(record, 367) >> 2) & 1 : -1; }

int ataIsSupportSelfTest(const uint8_t* record) { return record ? (value(record, 367) >> 4) & 1 : -1; }

int ataDecodeSmartSelfExecStatus(uint8_t* record) {
    if (!record) return -1;
    const uint8_t status = value(record, 363);
    // 0xF0 counts as running with 0 remaining; 0xF3 stores 1 and 3, the latter in tenths of the
    // test.
    const bool running = status >= 0xF0;
    record[SMART_ATA_SELFTEST_RUNNING] = running ? 1 : 0;
    record[SMART_ATA_SELFTEST_REMAINING] = running ? status & 0x0F : 0;
    return running ? 1 : 0;
}

}  // extern "C"
