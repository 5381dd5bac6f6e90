// The self-test results page of a SAS drive: its entries in the health
// record and their table in the report.
#include <cstring>

#include "bytes.h"
#include "report_text.h"
#include "tidecore/smart_scsi.h"

namespace tidecore::decode {
namespace {

constexpr const char* kSelfTestCode[8] = {"Default         ", "Background short", "Background long ",
                                          "Reserved(3)     ", "Abort background", "Foreground short",
                                          "Foreground long ", "Reserved(7)     "};

constexpr const char* kSelfTestResult[16] = {
    "Completed without error  ", "Interrupted ('-X' switch)", "Interrupted (bus reset ?)",
    "Unknown error, incomplete", "Completed, segment failed", "Failed in first segment  ",
    "Failed in second segment ", "Failed in segment -->    ", "Reserved(8)              ",
    "Reserved(9)              ", "Reserved(10)             ", "Reserved(11)             ",
    "Reserved(12)             ", "Reserved(13)             ", "Reserved(14)             ",
    "Self test in progress ..."};

// Entry fields.
constexpr size_t kTest = 8, kResult = 32, kSegment = 64, kHours = 68, kSense = 72;

bool pageListed(const uint8_t* record, uint8_t code) {
    return record[SMART_SCSI_PAGE_FLAGS + scsiLogPageFlagIndex(code)] != 0;
}

}  // namespace
}  // namespace tidecore::decode

using namespace tidecore::decode;

extern "C" {

void scsiDecodeSelfTestLog(const uint8_t* page, size_t received, uint8_t* record) {
    if (!record) return;
    writeU32(record, SMART_SCSI_SELFTEST_COUNT, 0);
    if (!page || received < 4 + 400 || (page[0] & 0x3F) != 0x10 || ((page[2] << 8) | page[3]) != 400) return;
    uint32_t count = 0;
    for (; count < SMART_SCSI_SELFTEST_MAX; ++count) {
        const uint8_t* parameter = page + 4 + 20 * count;
        const uint8_t* value = parameter + 4;
        const unsigned hours = (value[2] << 8) | value[3];
        if (hours == 0 && value[0] == 0) break;
        uint8_t* entry = record + SMART_SCSI_SELFTEST_ENTRIES + SMART_SCSI_SELFTEST_ENTRY_SIZE * count;
        std::memset(entry, 0, SMART_SCSI_SELFTEST_ENTRY_SIZE);
        entry[0] = parameter[1];
        std::strcpy(reinterpret_cast<char*>(entry + kTest), kSelfTestCode[value[0] >> 5]);
        std::strcpy(reinterpret_cast<char*>(entry + kResult), kSelfTestResult[value[0] & 0x0F]);
        if (value[1] == 0)
            entry[kSegment] = '-';
        else
            writeU32(entry, kSegment, value[1]);
        if (hours == 0 && (value[0] & 0x0F) == 15)
            std::memcpy(entry + kHours, "NOW", 4);
        else
            writeU32(entry, kHours, hours);
        if ((value[12] & 0x0F) == 0) {
            std::memset(entry + kSense, '-', 3);
        } else {
            entry[kSense] = value[12] & 0x0F;
            entry[kSense + 1] = value[13];
            entry[kSense + 2] = value[14];
        }
    }
    writeU32(record, SMART_SCSI_SELFTEST_COUNT, count);
}

size_t scsiPrintSelfTestLog(char* text, size_t capacity, const uint8_t* record) {
    ReportText out(text, capacity);
    if (!record) return 0;
    const uint32_t count = readU32(record, SMART_SCSI_SELFTEST_COUNT);
    if (count == 0 || !pageListed(record, 0x10)) {
        out.add("\nSMART Self-test log: N/A\n");
        return out.appended();
    }
    out.add("\nSMART Self-test log\n");
    out.add("Num  Test              Status                  segment LifeTime LBA_first_err\n");
    out.add("     Description                               number  (hours)  [SK ASC ASQ]\n");
    for (uint32_t i = 0; i < count && i < SMART_SCSI_SELFTEST_MAX; ++i) {
        const uint8_t* entry = record + SMART_SCSI_SELFTEST_ENTRIES + SMART_SCSI_SELFTEST_ENTRY_SIZE * i;
        out.add("#%2d  %.16s  %.25s", entry[0], reinterpret_cast<const char*>(entry + kTest),
                reinterpret_cast<const char*>(entry + kResult));
        if (entry[kSegment] == '-' && readU32(entry, kSegment) == '-')
            out.add("    %c", '-');
        else
            out.add(" %4u", readU32(entry, kSegment));
        if (std::memcmp(entry + kHours, "NOW", 4) == 0)
            out.add("     %s", "NOW");
        else
            out.add("  %5u", readU32(entry, kHours));
        if (entry[kSense] == '-')
            out.add("    [%c   %c    %c]\n", '-', '-', '-');
        else
            out.add("    [0x%x 0x%x 0x%x]\n", entry[kSense], entry[kSense + 1], entry[kSense + 2]);
    }
    return out.appended();
}

}  // extern "C"
