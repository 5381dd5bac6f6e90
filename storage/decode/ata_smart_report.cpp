// The report of one SATA drive: SCT status, self-test execution status,
// capabilities, polling times and the self-test log.
#include <cstring>

#include "bytes.h"
#include "report_text.h"
#include "tidecore/smart_ata.h"

namespace tidecore::decode {
namespace {

// Writes the plain-text report of a drive from its record, one function for each section.
// ataPrintSmartReport runs the sections in a fixed order and adds up their results, but each can
// also be called alone. The sections here write through a ReportText over the caller's buffer and
// return 0 for a null record. They read fields by byte offset, turn raw codes into words through
// small tables and switches, and leave the record unchanged.
constexpr const char* kIndent = "\n\t\t\t\t\t";

uint8_t value(const uint8_t* record, size_t at) { return record[SMART_ATA_VALUES + at]; }

// A signed SCT temperature as "%2d", " Unknown" for -128.
struct Temperature {
    char text[16];
    // The byte is reinterpreted as signed, so 0xF6 becomes -10 and 0x80 becomes -128, the value
    // shown as unknown.
    explicit Temperature(uint8_t raw) {
        const int celsius = static_cast<int8_t>(raw);
        // The 9 bytes copied are the eight characters of " Unknown" and the terminator.
        if (celsius == -128)
            std::memcpy(text, " Unknown", 9);
        else
            std::snprintf(text, sizeof text, "%2d", celsius);
    }
};

constexpr const char* kDeviceState[6] = {"Active",
                                         "Stand-by",
                                         "Sleep",
                                         "DST executing in background",
                                         "SMART Off-line Data Collection executing in background",
                                         "SCT command executing in background"};

// The names are padded to one width because the self-test log prints them with a plain %s and
// relies on them for its columns. A new name needs the same padding.
const char* selfTestType(uint8_t number) {
    switch (number) {
        case 0: return "Offline            ";
        case 1: return "Short offline      ";
        case 2: return "Extended offline   ";
        case 3: return "Conveyance offline ";
        case 4: return "Selective offline  ";
        case 127: return "Abort offline test ";
        case 129: return "Short captive      ";
        case 130: return "Extended captive   ";
        case 131: return "Conveyance captive ";
        case 132: return "Selective captive  ";
        default: break;
    }
    // Reached only by numbers without a case above. 64 to 126 and 192 to 255 are vendor types;
    // what is left, such as 5, 128 or 133, is reserved.
    if ((number >= 64 && number <= 126) || number >= 192) return "Vendor offline     ";
    return "Reserved offline   ";
}

// Indexed by the high nibble of a descriptor's status byte, so all 16 entries are needed. These
// texts are padded to one width as well.
constexpr const char* kSelfTestStatus[16] = {
    "Completed without error      ", "Aborted by host              ", "Interrupted (host reset)     ",
    "Fatal or unknown error       ", "Completed: unknown failure   ", "Completed: electrical failure",
    "Completed: servo/seek failure", "Completed: read failure      ", "Completed: handling damage?? ",
    "Unknown/reserved test status ", "Unknown/reserved test status ", "Unknown/reserved test status ",
    "Unknown/reserved test status ", "Unknown/reserved test status ", "Unknown/reserved test status ",
    "Self-test routine in progress"};

}  // namespace
}  // namespace tidecore::decode

using namespace tidecore::decode;

extern "C" {

size_t ataPrintSCTStatus(char* text, size_t capacity, const uint8_t* record) {
    ReportText out(text, capacity);
    if (!record) return 0;
    // The precision of 16 bounds the read, so the health text needs no terminator if it fills all
    // 16 bytes. It is printed before the SCT check and so appears for drives without SCT data too.
    out.add("SMART Health Status: %.16s\n", reinterpret_cast<const char*>(record + SMART_ATA_HEALTH_TEXT));
    if (!record[SMART_ATA_SCT_VALID]) {
        out.add("SCT Status Version:                  N/A\n");
        out.add("SCT Version (vendor specific):       N/A\n");
        out.add("SCT Support Level:                   N/A\n");
        out.add("Device State:                        N/A\n");
        out.add("Current Temperature:                 N/A\n");
        out.add("Power Cycle Max Temperature:         N/A\n");
        out.add("Lifetime    Max Temperature:         N/A\n");
        return out.appended();
    }
    const uint8_t* sct = record + SMART_ATA_SCT_STATUS;
    const uint8_t state = sct[10];
    out.add("SCT Status Version:                  %u\n", readU16(sct, 0));
    out.add("SCT Version (vendor specific):       %u (0x%04x)\n", readU16(sct, 2), readU16(sct, 2));
    out.add("SCT Support Level:                   %u\n", readU16(sct, 4));
    // Codes above 5 have no table entry; the test keeps them from being used as an index, and the
    // raw number is still printed.
    out.add("Device State:                        %s (%u)\n", state <= 5 ? kDeviceState[state] : "Unknown", state);
    const uint32_t over = readU32(sct, 206), under = readU32(sct, 210);
    // The short form is used only if the minimum temperatures, the average and both limit counters
    // are all zero. One non-zero field is enough for the long form, even the unknown marker 0x80
    // in a minimum.
    if (sct[201] == 0 && sct[203] == 0 && sct[205] == 0 && over == 0 && under == 0) {
        // The Temperature object is a temporary that lives until the end of the whole statement,
        // so its text stays valid during the call. Keeping the pointer for a later statement would
        // leave it dangling.
        out.add("Current Temperature:                 %s Celsius\n", Temperature(sct[200]).text);
        out.add("Power Cycle Max Temperature:         %s Celsius\n", Temperature(sct[202]).text);
        out.add("Lifetime    Max Temperature:         %s Celsius\n", Temperature(sct[204]).text);
    } else {
        out.add("Current Temperature:                    %s Celsius\n", Temperature(sct[200]).text);
        out.add("Power Cycle Min/Max Temperature:     %s/%s Celsius\n", Temperature(sct[201]).text,
                Temperature(sct[202]).text);
        out.add("Lifetime    Min/Max Temperature:     %s/%s Celsius\n", Temperature(sct[203]).text,
                Temperature(sct[204]).text);
        // A zero average is taken as not reported, and its line is left out.
        if (sct[205] != 0)
            out.add("Lifetime    Average Temperature:        %s Celsius\n", Temperature(sct[205]).text);
        // The counters are stored with over first (206) and under second (210) but printed the
        // other way round, to match the label.
        out.add("Under/Over Temperature Limit Count:  %2u/%u\n", under, over);
    }
    return out.appended();
}

// The high nibble of the status byte selects the text, and the whole byte is shown in decimal, so
// 0xF3 prints as ( 243). Codes 9 to 14 are reported as reserved.
size_t ataPrintSmartSelfExecStatus(char* text, size_t capacity, const uint8_t* record) {
    ReportText out(text, capacity);
    if (!record) return 0;
    const uint8_t status = value(record, 363);
    out.add("Self-test execution status:      ");
    // Passed as the %s at the end of most pieces, this breaks the line and moves the next piece
    // under the text column.
    const char* i = kIndent;
    switch (status >> 4) {
        case 0:
            out.add("(%4d)\tThe previous self-test routine%s", status, i);
            out.add("completed without error or no self-test%shas ever been run.\n", i);
            break;
        case 1:
            out.add("(%4d)\tThe self-test routine was aborted by%s", status, i);
            out.add("the host.\n");
            break;
        case 2:
            out.add("(%4d)\tThe self-test routine was interrupted%s", status, i);
            out.add("by the host with a hard or soft reset.\n");
            break;
        case 3:
            out.add("(%4d)\tA fatal error or unknown test error%s", status, i);
            out.add("occurred while the device was executing%s", i);
            out.add("its self-test routine and the device %s", i);
            out.add("was unable to complete the self-test %s", i);
            out.add("routine.\n");
            break;
        case 4: case 5: case 6: case 7: case 8:
            // These five results share their opening words; the inner chain adds the part of the
            // test that failed.
            out.add("(%4d)\tThe previous self-test completed having%s", status, i);
            if ((status >> 4) == 4) {
                out.add("a test element that failed and the test%s", i);
                out.add("element that failed is not known.\n");
            } else if ((status >> 4) == 5) {
                out.add("the electrical element of the test%s", i);
                out.add("failed.\n");
            } else if ((status >> 4) == 6) {
                out.add("the servo (and/or seek) element of the %s", i);
                out.add("test failed.\n");
            } else if ((status >> 4) == 7) {
                out.add("the read element of the test failed.\n");
            } else {
                out.add("a test element that failed and the%s", i);
                out.add("device is suspected of having handling%s", i);
                out.add("damage.\n");
            }
            break;
        case 15:
            // A remaining value of 0 is kept apart because it can mean either an unknown result or
            // the last stretch of a running test. ataDecodeSmartSelfExecStatus counts this same
            // value as running.
            if (status == 0xF0) {
                out.add("(%4d)\tThe previous self-test routine %s", status, i);
                out.add("completed with unknown result or self-test%s", i);
                out.add("in progress with less than 10%% remaining.\n");
            } else {
                out.add("(%4d)\tSelf-test routine in progress...%s", status, i);
                // The low nibble counts tenths, and the literal 0 after it makes the percentage: 3
                // prints as 30%.
                out.add("%1d0%% of test remaining.\n", status & 0x0F);
            }
            break;
        default:
            out.add("(%4d)\tReserved.\n", status);
            break;
    }
    return out.appended();
}

size_t ataPrintSmartErrorLogCapability(char* text, size_t capacity, const uint8_t* record) {
    ReportText out(text, capacity);
    if (!record) return 0;
    out.add("Error logging capability:       ");
    // Both format strings must take exactly one value, as they share the argument. The byte shown
    // need not agree with the verdict: with word 80 at 0x0080 and word 84 at 0x4001, a byte of
    // 0x00 is still printed as supported.
    out.add(ataIsSmartErrorLogCapable(record) == 1 ? " (0x%02x)\tError logging supported.\n"
                                                   : " (0x%02x)\tError logging NOT supported.\n",
            value(record, 370));
    return out.appended();
}

// Shared by the short and extended tests, which differ only in title and byte offset. The time is
// shown only if bit 4 of byte 367 reports self-test support; otherwise the byte at that offset is
// ignored.
static size_t printPollingTime(char* text, size_t capacity, const uint8_t* record, const char* title, size_t at) {
    ReportText out(text, capacity);
    if (!record) return 0;
    out.add("%s", title);
    if (ataIsSupportSelfTest(record) == 1)
        out.add("recommended polling time: \t (%4d) minutes.\n", value(record, at));
    else
        out.add("recommended polling time: \t        Not Supported.\n");
    return out.appended();
}

size_t ataPrintSmartShortSelfTestPollingTime(char* text, size_t capacity, const uint8_t* record) {
    return printPollingTime(text, capacity, record, "Short self-test routine \n", 372);
}

size_t ataPrintSmartExtendedSelfTestPollingTime(char* text, size_t capacity, const uint8_t* record) {
    return printPollingTime(text, capacity, record, "Extended self-test routine\n", 373);
}

size_t ataPrintSCTCapability(char* text, size_t capacity, const uint8_t* record) {
    ReportText out(text, capacity);
    if (!record) return 0;
    const uint16_t word = readU16(record, SMART_ATA_IDENTIFY + 2 * 206);
    // Bit 0 is the condition for the whole section: without it nothing is written, even if bits 4
    // or 5 are set. A word of 0x0031 prints all three lines.
    if (!(word & 1)) return 0;
    out.add("SCT capabilities: \t       (0x%04x)\tSCT Status supported.\n", word);
    if (word & (1u << 4)) out.add("\t\t\t\t\tSCT Feature Control supported.\n");
    if (word & (1u << 5)) out.add("\t\t\t\t\tSCT Data Table supported.\n");
    return out.appended();
}

size_t ataPrintSmartSelfTestlog(char* text, size_t capacity, const uint8_t* record) {
    ReportText out(text, capacity);
    if (!record) return 0;
    const uint8_t* log = record + SMART_ATA_SELFTEST_LOG;
    const uint16_t revision = readU16(log, 0);
    out.add("\nSMART Self-test log structure revision number: %d\n", revision);
    if (revision != 1)
        out.add("Warning: ATA Specification requires self-test log structure revision number = 1\n");
    // Counts from 1, and 0 means an empty log. It lies behind the 21 descriptors of 24 bytes,
    // which occupy bytes 2 to 505.
    const uint8_t newest = log[508];
    if (newest == 0) {
        out.add("No self-tests have been logged.  [To run self-tests, use: smartctl -t]\n\n");
        return out.appended();
    }
    static constexpr uint8_t kZero[24] = {};
    int number = 0;
    for (int i = 20; i >= 0; --i) {
        // Goes from newest to oldest. With newest at 3, i = 20 gives 23 % 21 = 2, the third
        // descriptor, and i = 0 gives 3, the oldest. The modulo keeps the descriptor within the
        // log for any index byte.
        const uint8_t* d = log + 2 + 24 * ((newest + i) % 21);
        if (std::memcmp(d, kZero, 24) == 0) continue;
        // The heading waits for the first filled descriptor, so a log of empty ones prints no
        // heading.
        if (number == 0) {
            out.add("Num Test                Status                           LifeTime LBA_first_err\n");
            out.add("    Description                                          (hours)          \n");
        }
        const unsigned status = d[1] >> 4;
        const uint32_t lba = readU32(d, 5);
        char lbaText[16] = "[-   -    -]";
        // An address is shown only for the failure results 3 to 8, and neither 0 nor all ones
        // counts as one. In the other cases the dashes stay.
        if (status >= 3 && status <= 8 && lba != 0 && lba != 0xFFFFFFFFu)
            std::snprintf(lbaText, sizeof lbaText, "%u", lba);
        // The number is raised only for printed rows, so skipped descriptors leave no gaps and #1
        // is the newest test found.
        out.add("#%2d %s %s %8d    %s\n", ++number, selfTestType(d[0]), kSelfTestStatus[status], readU16(d, 2),
                lbaText);
    }
    out.add("\n\n");
    return out.appended();
}

size_t ataPrintSmartOfflineStatus(char* text, size_t capacity, const uint8_t* record) {
    ReportText out(text, capacity);
    if (!record) return 0;
    const uint8_t status = value(record, 362);
    out.add("\nOffline data collection status:  (0x%02x)\tOffline data collection activity\n", status);
    const char* activity;
    // Bit 7 is the automatic collection flag and has to be masked off first: 0x82 is activity 2,
    // completed without error, with collection enabled.
    switch (status & 0x7F) {
        case 0: activity = "was never started"; break;
        case 2: activity = "was completed without error"; break;
        case 3: activity = "is in progress"; break;
        case 4: activity = "was suspended by an interrupting \n\t\t\t\t\tcommand from host"; break;
        case 5: activity = "was aborted by an interrupting \n\t\t\t\t\tcommand from host"; break;
        case 6: activity = "was aborted by the device \n\t\t\t\t\twith a fatal error"; break;
        // Codes without a case are split at 64: 1 is reserved, 0x40 vendor specific.
        default: activity = (status & 0x7F) < 64 ? "is in a Reserved state\n" : "is in a Vendor Specific state\n";
    }
    out.add("\t\t\t\t\t%s.\n", activity);
    out.add((status & 0x80) ? "\t\t\t\t\tAuto Offline Data Collection: Enabled.\n"
                            : "\t\t\t\t\tAuto Offline Data Collection: Disabled.\n");
    return out.appended();
}

size_t ataPrintSmartReport(char* text, size_t capacity, const uint8_t* record) {
    using Printer = size_t (*)(char*, size_t, const uint8_t*);
    // The order of this table is the order of the report. The parts must keep this one signature
    // to be listed here.
    static constexpr Printer kParts[] = {ataPrintSCTStatus,
                                         ataPrintSmartSelfExecStatus,
                                         ataPrintSmartErrorLogCapability,
                                         ataPrintSmartShortSelfTestPollingTime,
                                         ataPrintSmartExtendedSelfTestPollingTime,
                                         ataPrintSCTCapability,
                                         ataPrintSmartSelfTestlog,
                                         ataPrintSmartErrorlog,
                                         ataPrintSmartAttribWithThres};
    size_t total = 0;
    // Each part gets the same buffer start and full capacity, with no pointer moved on here, so
    // placing one section after another is left to the parts.
    for (Printer part : kParts) total += part(text, capacity, record);
    return total;
}

}  // extern "C"
