// The health text of a SAS drive's informational exceptions and the SCSI
// part of the drive-health report.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "bytes.h"
#include "report_text.h"
#include "tidecore/smart_scsi.h"

namespace tidecore::decode {
namespace {

constexpr const char* kAsc0B[3] = {"WARNING", "WARNING - SPECIFIED TEMPERATURE EXCEEDED",
                                   "WARNING - ENCLOSURE DEGRADED"};

// ASC 0x5D by ASCQ 0x00-0x6C: four prediction texts, then the impending
// failure texts of six groups of thirteen causes each (0x10-0x1C, 0x20-...).
constexpr size_t kAsc5dCount = 109;
constexpr const char* kAsc5dFirst[4] = {
    "FAILURE PREDICTION THRESHOLD EXCEEDED", "MEDIA FAILURE PREDICTION THRESHOLD EXCEEDED",
    "LOGICAL UNIT FAILURE PREDICTION THRESHOLD EXCEEDED", "SPARE AREA EXHAUSTION PREDICTION THRESHOLD EXCEEDED"};
constexpr const char* kImpendingGroup[6] = {"HARDWARE", "CONTROLLER", "DATA CHANNEL", "SERVO", "SPINDLE", "FIRMWARE"};
constexpr const char* kImpendingCause[13] = {
    "GENERAL HARD DRIVE FAILURE", "DRIVE ERROR RATE TOO HIGH", "DATA ERROR RATE TOO HIGH",
    "SEEK ERROR RATE TOO HIGH",   "TOO MANY BLOCK REASSIGNS",  "ACCESS TIMES TOO HIGH",
    "START UNIT TIMES TOO HIGH",  "CHANNEL PARAMETRICS",       "CONTROLLER DETECTED",
    "THROUGHPUT PERFORMANCE",     "SEEK TIME PERFORMANCE",     "SPIN-UP RETRY COUNT",
    "DRIVE CALIBRATION RETRY COUNT"};

// The ASC 0x5D text of ASCQ (below 109), empty where none is assigned.
std::string asc5dText(uint8_t ascq) {
    if (ascq < 4) return kAsc5dFirst[ascq];
    const unsigned group = ascq >> 4, cause = ascq & 0x0F;
    if (group < 1 || group > 6 || cause > 12) return {};
    return std::string(kImpendingGroup[group - 1]) + " IMPENDING FAILURE " + kImpendingCause[cause];
}

bool pageListed(const uint8_t* record, uint8_t code) {
    return record[SMART_SCSI_PAGE_FLAGS + scsiLogPageFlagIndex(code)] != 0;
}

}  // namespace
}  // namespace tidecore::decode

using namespace tidecore::decode;

extern "C" {

int scsiDecodeIEStatus(uint8_t asc, uint8_t ascq, char* text) {
    if (!text) return 0;
    char full[192];
    char spare_buff[128];
    const char* described = nullptr;
    std::string table;
    if (asc == 0x0B) {
        if (ascq < 3) described = kAsc0B[ascq];
        if (!described) {
            std::snprintf(spare_buff, sizeof spare_buff, "WARNING: ascq=0x%x", ascq);
            described = spare_buff;
        }
    } else if (asc == 0x5D) {
        if (ascq == 0xFF) {
            described = "FAILURE PREDICTION THRESHOLD EXCEEDED (FALSE)";
        } else if (ascq < kAsc5dCount && !(table = asc5dText(ascq)).empty()) {
            described = table.c_str();
        } else {
            std::snprintf(spare_buff, sizeof spare_buff, "FAILURE PREDICTION THRESHOLD EXCEEDED: ascq=0x%x", ascq);
            described = spare_buff;
        }
    }
    if (described)
        std::snprintf(full, sizeof full, "%s [asc=%x, ascq=%x]", described, asc, ascq);
    else
        std::snprintf(full, sizeof full, "OK");
    // The field is 16 bytes: the text is cut to 15 characters.
    const size_t length = strnlen(full, SMART_HEALTH_TEXT_SIZE - 1);
    std::memcpy(text, full, length);
    text[length] = '\0';
    return static_cast<int>(length);
}

size_t scsiPrintSmartData(char* text, size_t capacity, const uint8_t* record) {
    ReportText out(text, capacity);
    if (!record) return 0;
    if (pageListed(record, 0x2E))
        out.add("SMART Health Status: N/A\n");
    else
        out.add("SMART Health Status: %.16s\n", reinterpret_cast<const char*>(record + SMART_SCSI_HEALTH_TEXT));
    if (pageListed(record, 0x0D)) {
        out.add("Current Drive Temperature:     %d C\n", record[SMART_SCSI_TEMPERATURE]);
        out.add("Drive Trip Temperature:        %d C\n", record[SMART_SCSI_TRIP_TEMPERATURE]);
    } else {
        out.add("Current Drive Temperature:     N/A\n");
        out.add("Drive Trip Temperature:        N/A\n");
    }
    return out.appended();
}

size_t scsiPrintStartStopLog(char* text, size_t capacity, const uint8_t* record) {
    ReportText out(text, capacity);
    if (!record) return 0;
    if (pageListed(record, 0x0E)) {
        out.add("Manufactured in week %.2s of year %.4s\n", reinterpret_cast<const char*>(record + SMART_SCSI_WEEK),
                reinterpret_cast<const char*>(record + SMART_SCSI_YEAR));
        out.add("Recommended maximum start stop count:  %u times\n",
                readU16(record, SMART_SCSI_START_STOP_SPECIFIED));
        out.add("Current start stop count:      %u times\n", readU16(record, SMART_SCSI_START_STOP_ACCUMULATED));
    } else {
        out.add("Manufactured in week N/A of year N/A\n");
        out.add("Recommended maximum start stop count:  N/A\n");
        out.add("Current start stop count:      N/A\n");
    }
    return out.appended();
}

size_t scsiPrintErrorLog(char* text, size_t capacity, const uint8_t* record) {
    ReportText out(text, capacity);
    if (!record) return 0;
    struct Row {
        uint8_t page;
        size_t offset;
        const char* label;
    };
    constexpr std::array<Row, 3> rows{{{0x03, SMART_SCSI_READ_ERRORS, "R:"},
                                       {0x02, SMART_SCSI_WRITE_ERRORS, "W:"},
                                       {0x05, SMART_SCSI_VERIFY_ERRORS, "V:"}}};
    bool any = false;
    for (const Row& row : rows) any = any || pageListed(record, row.page);
    if (!any) {
        out.add("\nError counter log: N/A\n");
        return out.appended();
    }
    out.add("\nError counter log:\n");
    out.add("  Errors Corrected by           Total   Correction     Gigabytes    Total\n");
    out.add("      ECC          rereads/    errors   algorithm      processed    uncorrected\n");
    out.add("  fast | delayed   rewrites  corrected  invocations   [10^9 bytes]  errors\n");
    for (const Row& row : rows) {
        if (!pageListed(record, row.page)) continue;
        auto counter = [&](size_t i) {
            return static_cast<unsigned long long>(platform::readLe(record, row.offset + 8 + 8 * i, 8));
        };
        out.add("%s%8llu %8llu %8llu  %8llu    %8llu", row.label, counter(0), counter(1), counter(2), counter(3),
                counter(4));
        out.add("    %12.3f  %8llu\n", static_cast<double>(counter(5)) / 1e9, counter(6));
    }
    return out.appended();
}

}  // extern "C"
