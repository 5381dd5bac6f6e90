// The summary SMART error log of a SATA drive: command names, error
// descriptions and the log's part of the report.
#include <cstdio>
#include <cstring>
#include <string>

#include "ata_command_names.h"
#include "ata_error_text.h"
#include "bytes.h"
#include "report_text.h"
#include "tidecore/smart_ata.h"

namespace tidecore::decode {
namespace {

// Turns the summary error log held at SMART_ATA_ERROR_LOG in a drive record into report text.
// ataPrintSmartErrorlog walks a ring of five entries from the newest error to the oldest and
// prints, for each, the registers, a description and the commands that led up to it.
// construct_st_er_desc makes the description from a rule chosen by command and feature, while
// look_up_ata_command supplies the names and falls back to command_table where the feature does
// not matter. No state is kept between calls.
constexpr uint8_t kSmart = 0xB0;

const char* smartCommandName(uint8_t feature) {
    static constexpr const char* kNames[12] = {"SMART READ DATA",
                                               "SMART READ ATTRIBUTE THRESHOLDS [OBS-4]",
                                               "SMART ENABLE/DISABLE ATTRIBUTE AUTOSAVE",
                                               "SMART SAVE ATTRIBUTE VALUES [OBS-6]",
                                               "SMART EXECUTE OFF-LINE IMMEDIATE",
                                               "SMART READ LOG",
                                               "SMART WRITE LOG",
                                               "SMART WRITE ATTRIBUTE THRESHOLDS [NS, OBS-4]",
                                               "SMART ENABLE OPERATIONS",
                                               "SMART DISABLE OPERATIONS",
                                               "SMART RETURN STATUS",
                                               "SMART EN/DISABLE AUTO OFFLINE [NS (SFF-8035i)]"};
    // Features 0xD0 to 0xDB index the table directly, so 0xD5 gives entry 5, SMART READ LOG. The
    // remaining codes split at 0xE0: 0xDC reads as reserved, 0xE0 as vendor specific.
    if (feature >= 0xD0 && feature <= 0xDB) return kNames[feature - 0xD0];
    return feature < 0xE0 ? "[Reserved SMART command]" : "[Vendor specific SMART command]";
}

const char* setFeaturesName(uint8_t feature) {
    switch (feature) {
        case 0x02: return "SET FEATURES [Enable write cache]";
        case 0x82: return "SET FEATURES [Disable write cache]";
        case 0xAA: return "SET FEATURES [Enable read look-ahead]";
        case 0x55: return "SET FEATURES [Disable read look-ahead]";
        default: return feature < 0xF0 ? "SET FEATURES [Reserved subcommand]" : "SET FEATURES [Reserved for CFA]";
    }
}

// The error register bit names of a command (bit 7 first; null: no name)
// and whether its description carries the LBA and the sector count.
struct ErrorRule {
    // Kept in reading order, highest bit first, so register bit b is found at bits[7 - b]: ABRT at
    // index 5 is bit 2. A null entry hides its bit even when the drive has set it.
    const char* bits[8];
    bool lba;
    // Takes effect only when lba is true as well, because the count is added inside the LBA
    // branch.
    bool sectors;
};

constexpr const char* ICRC = "ICRC";
constexpr const char* UNC = "UNC";
constexpr const char* MC = "MC";
constexpr const char* IDNF = "IDNF";
constexpr const char* MCR = "MCR";
constexpr const char* ABRT = "ABRT";
constexpr const char* NM = "NM";
constexpr const char* AMNF = "AMNF";
constexpr const char* CCTO = "CCTO";
constexpr const char* WP = "WP";
// Unlike a null entry, this still puts a word in the list when its bit is set.
constexpr const char* OBS = "obs";

constexpr ErrorRule kAbortOnly{{nullptr, nullptr, nullptr, nullptr, nullptr, ABRT, nullptr, nullptr}, false, false};
constexpr ErrorRule kRecalibrate{{nullptr, nullptr, nullptr, nullptr, nullptr, ABRT, "TK0NF", nullptr}, false, false};
constexpr ErrorRule kRead{{nullptr, UNC, MC, IDNF, MCR, ABRT, NM, AMNF}, true, false};
constexpr ErrorRule kReadLong{{nullptr, nullptr, nullptr, IDNF, nullptr, ABRT, nullptr, AMNF}, true, false};
constexpr ErrorRule kReadDma{{ICRC, UNC, MC, IDNF, MCR, ABRT, NM, AMNF}, true, false};
constexpr ErrorRule kReadDmaSectors{{ICRC, UNC, MC, IDNF, MCR, ABRT, NM, AMNF}, true, true};
constexpr ErrorRule kReadStreamDma{{ICRC, UNC, MC, IDNF, MCR, ABRT, NM, CCTO}, true, true};
constexpr ErrorRule kReadStreamPio{{nullptr, UNC, MC, IDNF, MCR, ABRT, NM, CCTO}, true, true};
constexpr ErrorRule kReadLog{{nullptr, UNC, nullptr, IDNF, nullptr, ABRT, nullptr, OBS}, false, false};
// Bit 6 depends on the kind of command: kRead names it UNC and this rule WP, so the same register
// value 0x40 reads differently. kWriteVerify uses UNC although its command is a write.
constexpr ErrorRule kWrite{{nullptr, WP, MC, IDNF, MCR, ABRT, NM, nullptr}, true, false};
constexpr ErrorRule kWriteLong{{nullptr, nullptr, nullptr, IDNF, nullptr, ABRT, nullptr, nullptr}, true, false};
constexpr ErrorRule kWriteDma{{ICRC, WP, MC, IDNF, MCR, ABRT, NM, AMNF}, true, false};
constexpr ErrorRule kWriteDmaSectors{{ICRC, WP, MC, IDNF, MCR, ABRT, NM, AMNF}, true, true};
constexpr ErrorRule kWriteStreamDma{{ICRC, WP, MC, IDNF, MCR, ABRT, NM, CCTO}, true, true};
constexpr ErrorRule kWriteStreamPio{{nullptr, WP, MC, IDNF, MCR, ABRT, NM, CCTO}, true, true};
constexpr ErrorRule kWriteVerify{{nullptr, UNC, nullptr, IDNF, nullptr, ABRT, nullptr, AMNF}, true, false};
constexpr ErrorRule kWriteLog{{nullptr, nullptr, nullptr, IDNF, nullptr, ABRT, nullptr, OBS}, false, false};
constexpr ErrorRule kSelfTest{{nullptr, nullptr, nullptr, IDNF, nullptr, ABRT, nullptr, nullptr}, false, false};
// The upper four register bits form one sense key, which is spelled out bit by bit: 0x50 lists bit
// 2 and bit 0, together sense key 5.
constexpr ErrorRule kPacket{{"Sense key (bit 3)", "Sense key (bit 2)", "Sense key (bit 1)", "Sense key (bit 0)",
                             nullptr, ABRT, "EOM", "ILI"},
                            false, false};

// Returns a pointer to one of the constant rules, or null when the command has none;
// construct_st_er_desc turns null into an empty string. The feature is looked at only for 0xB1 and
// SMART.
const ErrorRule* errorRule(uint8_t command, uint8_t feature) {
    switch (command) {
        case 0x00: case 0xA1: case 0xC6: case 0xE4: case 0xE8: case 0xEF: return &kAbortOnly;
        case 0xB1: return feature == 0xC0 ? &kAbortOnly : nullptr;
        case 0x10: return &kRecalibrate;
        case 0x20: case 0x21: case 0x24: case 0x29: case 0x40: case 0x41: case 0x42: case 0xC4: return &kRead;
        case 0x22: case 0x23: return &kReadLong;
        case 0x25: case 0xC8: return &kReadDmaSectors;
        case 0x26: case 0xC7: case 0xC9: return &kReadDma;
        case 0x2A: return &kReadStreamDma;
        case 0x2B: return &kReadStreamPio;
        case 0x2F: return &kReadLog;
        case 0x30: case 0x31: case 0x34: case 0x39: case 0xC5: case 0xCE: return &kWrite;
        case 0x32: case 0x33: return &kWriteLong;
        case 0x35: return &kWriteDmaSectors;
        case 0x36: case 0x3D: case 0x3E: case 0xCA: case 0xCB: case 0xCC: return &kWriteDma;
        case 0x3A: return &kWriteStreamDma;
        case 0x3B: return &kWriteStreamPio;
        case 0x3C: return &kWriteVerify;
        case 0x3F: return &kWriteLog;
        case 0xA0: return &kPacket;
        case kSmart:
            // SMART is a family of commands under one code, so the feature has to pick the rule. A
            // feature with no case here, such as 0xE0, gets no description.
            switch (feature) {
                case 0xD2: case 0xD3: case 0xD8: case 0xD9: case 0xDA: case 0xDB: return &kAbortOnly;
                case 0xD0: case 0xD1: case 0xD5: return &kReadLog;
                case 0xD6: return &kWriteLog;
                case 0xD4: return &kSelfTest;
                default: return nullptr;
            }
        default: return nullptr;
    }
}

const char* kDeviceStates[16] = {"in an unknown state", "sleeping", "in standby mode", "active or idle",
                                 "doing SMART Offline or Self-test", "in a reserved state", "in a reserved state",
                                 "in a reserved state", "in a reserved state", "in a reserved state",
                                 "in a reserved state", "in a vendor specific state", "in a vendor specific state",
                                 "in a vendor specific state", "in a vendor specific state",
                                 "in a vendor specific state"};

// An entry is five command records of 12 bytes (0 to 59) followed by a 30-byte error record (60 to
// 89), hence 60 and 90.
constexpr size_t kEntrySize = 90, kErrorRecord = 60;

}  // namespace

// Commands whose meaning changes with the feature are settled here first; for the rest the feature
// is ignored. The result is a string constant that the caller must not free.
const char* look_up_ata_command(uint8_t command, uint8_t feature) {
    switch (command) {
        case 0x00:
            return feature == 0 ? "NOP [Abort queued commands]"
                   : feature == 1 ? "NOP [Don't abort queued commands]" : "NOP [Reserved subcommand]";
        case 0x92:
            return feature == 1 ? "DOWNLOAD MICROCODE [Temporary]"
                   : feature == 7 ? "DOWNLOAD MICROCODE [Save]" : "DOWNLOAD MICROCODE [Reserved subcommand]";
        case kSmart: return smartCommandName(feature);
        case 0xB1: {
            static constexpr const char* kNames[4] = {"DEVICE CONFIGURATION RESTORE", "DEVICE CONFIGURATION FREEZE LOCK",
                                                      "DEVICE CONFIGURATION IDENTIFY", "DEVICE CONFIGURATION SET"};
            // The range test guards the subtraction: 0xC2 gives entry 2, while a feature below
            // 0xC0 would give a negative index.
            return feature >= 0xC0 && feature <= 0xC3 ? kNames[feature - 0xC0]
                                                      : "DEVICE CONFIGURATION [Reserved command]";
        }
        case 0xE9:
            return feature == 0x22   ? "WRITE SAME [Start specified] [RET-4]"
                   : feature == 0xDD ? "WRITE SAME [Start unspecified] [RET-4]"
                                     : "WRITE SAME [Invalid subcommand] [RET-4]";
        case 0xF9: {
            static constexpr const char* kNames[5] = {"SET MAX ADDRESS [OBS-6]", "SET MAX SET PASSWORD", "SET MAX LOCK",
                                                      "SET MAX UNLOCK", "SET MAX FREEZE LOCK"};
            return feature <= 4 ? kNames[feature] : "[Reserved SET MAX command]";
        }
        case 0xEF: return setFeaturesName(feature);
        // The table has 256 entries and command is eight bits wide, so no range test is needed.
        default: return command_table[command];
    }
}

// Both records must be readable through byte 7. The text is put together in a fixed order: device
// fault, error bits, sector count, address. Command 0x25 with error register 0x40, status 0x51 and
// a count of 8 gives "Error: UNC 8 sectors at LBA = " and the address.
std::string construct_st_er_desc(const uint8_t* error, const uint8_t* command) {
    const ErrorRule* rule = errorRule(command[7], command[1]);
    if (!rule) return {};
    const uint8_t errorRegister = error[1], status = error[7];
    std::string text;
    // Status bit 5 is the device fault and bit 0 the error flag. The separator is added only when
    // both are set, so 0x21 starts with "Device Fault; Error: ".
    if (status & 0x20) {
        text += "Device Fault";
        if (status & 0x01) text += "; ";
    }
    if (status & 0x01) {
        text += "Error: ";
        bool first = true;
        for (int bit = 7; bit >= 0; --bit) {
            const char* name = rule->bits[7 - bit];
            // A set bit that the rule leaves unnamed is dropped: under kAbortOnly, 0x44 lists ABRT
            // alone.
            if (!name || !(errorRegister & (1u << bit))) continue;
            if (!first) text += ", ";
            text += name;
            first = false;
        }
    }
    if (rule->lba) {
        char tail[64];
        if (rule->sectors && error[2] != 0) {
            std::snprintf(tail, sizeof tail, " %d sectors", error[2]);
            text += tail;
        }
        // Builds a 28-bit address from bytes 3, 4 and 5 and the low nibble of byte 6; the high
        // nibble holds device bits and must be masked off. Bytes 0x10, 0x32, 0x54 and 0xE6 give
        // 0x06543210, also printed as 106181136. The result cannot pass 0x0FFFFFFF, so the cast to
        // int stays positive.
        const uint32_t lba = (uint32_t(error[6] & 0x0F) << 24) | (uint32_t(error[5]) << 16) |
                             (uint32_t(error[4]) << 8) | error[3];
        std::snprintf(tail, sizeof tail, " at LBA = 0x%08x = %d", lba, static_cast<int>(lba));
        text += tail;
    }
    return text;
}

}  // namespace tidecore::decode

using namespace tidecore::decode;

extern "C" {

// The buffer must hold 32 bytes. Returns the length without the terminator, or 0 for a null
// buffer. The largest input, 4294967295, gives "49d+17:02:47.295", whose 16 characters match the
// time column of the error log.
int MsecToText(uint32_t ms, char* text) {
    if (!text) return 0;
    const uint32_t days = ms / 86400000u;
    uint32_t rest = ms % 86400000u;
    int length = 0;
    // The day part appears only when it is not zero. Its length then tells the second write where
    // to continue and how much of the 32 bytes is left.
    if (days) length = std::snprintf(text, 32, "%2ud+", days);
    const uint32_t hours = rest / 3600000u;
    rest %= 3600000u;
    const uint32_t minutes = rest / 60000u;
    rest %= 60000u;
    length += std::snprintf(text + length, 32 - length, "%02u:%02u:%02u.%03u", hours, minutes, rest / 1000u,
                            rest % 1000u);
    return length;
}

size_t ataPrintSmartErrorlog(char* text, size_t capacity, const uint8_t* record) {
    ReportText out(text, capacity);
    if (!record) return 0;
    const uint8_t* log = record + SMART_ATA_ERROR_LOG;
    const uint8_t index = log[1];
    out.add("SMART Error Log Version: %d\n", log[0]);
    if (index == 0) {
        out.add("No Errors Logged\n\n");
        return out.appended();
    }
    // The index counts from 1 and names the newest slot, so without a valid one the ring cannot be
    // put in order and the report stops here.
    if (index > 5) {
        out.add("Invalid Error Log index = 0x%02x (T13/1321D rev 1c Section 8.41.6.8.2.2 gives valid range from 1 "
                "to 5)\n\n",
                index);
        return out.appended();
    }
    // The count lies directly behind the entries: 2 + 5 * 90 = 452.
    const int count = readU16(log, 452);
    // Count and index advance together, so they must agree modulo 5: count 7 goes with index 2,
    // count 10 with index 5. A mismatch only adds a warning, and the entries are still printed.
    if ((count - index) % 5 != 0)
        out.add("Warning: ATA error count %d inconsistent with error log pointer %d\n\n", count, index);
    if (count >= 6)
        out.add("ATA Error Count: %d (device log contains only the most recent five errors)\n", count);
    else
        out.add("ATA Error Count: %d\n", count);
    out.add("\tCR = Command Register [HEX]\n\tFR = Features Register [HEX]\n\tSC = Sector Count Register [HEX]\n"
            "\tSN = Sector Number Register [HEX]\n\tCL = Cylinder Low Register [HEX]\n"
            "\tCH = Cylinder High Register [HEX]\n\tDH = Device/Head Register [HEX]\n"
            "\tDC = Device Command Register [HEX]\n\tER = Error register [HEX]\n\tST = Status register [HEX]\n"
            "Powered_Up_Time is measured from power on, and printed as\n"
            "DDd+hh:mm:SS.sss where DD=days, hh=hours, mm=minutes,\n"
            "SS=sec, and sss=millisec. It \"wraps\" after 49.710 days.\n\n");
    static constexpr uint8_t kZero[kEntrySize] = {};
    for (int i = 4; i >= 0; --i) {
        // Goes from newest to oldest. With index 2, i = 4 gives (2 + 4) % 5 = 1, the second slot,
        // and i = 0 gives slot 2, the oldest one.
        const uint8_t* entry = log + 2 + kEntrySize * ((index + i) % 5);
        if (std::memcmp(entry, kZero, kEntrySize) == 0) continue;
        const uint8_t* error = entry + kErrorRecord;
        const int hours = readU16(entry, 88);
        // The number comes from i, not from a running counter, so skipped empty slots do not shift
        // it. With count 7 the entries are numbered 7 down to 3. A lifetime of 1000 hours reads as
        // 41 days + 16 hours.
        out.add("Error %d occurred at disk power-on lifetime: %d hours (%d days + %d hours)\n", count - 4 + i, hours,
                hours / 24, hours % 24);
        out.add("  When the command that caused the error occurred,\n");
        // Only the low nibble selects the state, which keeps the index within the 16 entries: 0x03
        // and 0x13 both read "active or idle".
        out.add("  the device was %s.\n\n", kDeviceStates[entry[87] & 0x0F]);
        out.add("  After command completion occurred, registers were:\n  ER ST SC SN CL CH DH\n"
                "  -- -- -- -- -- -- --\n  %02x %02x %02x %02x %02x %02x %02x",
                error[1], error[7], error[2], error[3], error[4], error[5], error[6]);
        // The fifth command record, at byte 48, is the one that failed, so its command and feature
        // choose the rule.
        const std::string description = construct_st_er_desc(error, entry + 12 * 4);
        if (!description.empty()) out.add("  %s", description.c_str());
        out.add("\n\n");
        out.add("  Commands leading to the command that caused the error were:\n"
                "  CR FR SC SN CL CH DH DC   Powered_Up_Time  Command/Feature_Name\n"
                "  -- -- -- -- -- -- -- --  ----------------  --------------------\n");
        static constexpr uint8_t kZeroCommand[12] = {};
        // Starts at the failing command and goes back in time; records that are all zero were not
        // filled and are skipped.
        for (int c = 4; c >= 0; --c) {
            const uint8_t* command = entry + 12 * c;
            if (std::memcmp(command, kZeroCommand, 12) == 0) continue;
            char time[32];
            MsecToText(readU32(command, 8), time);
            // The columns follow the heading, not the byte order of the record: the command
            // register is byte 7 but comes first, and byte 0 comes last, under DC.
            out.add("  %02x %02x %02x %02x %02x %02x %02x %02x  %16s  %s\n", command[7], command[1], command[2],
                    command[3], command[4], command[5], command[6], command[0], time,
                    look_up_ata_command(command[7], command[1]));
        }
        out.add("\n");
    }
    out.add("\n");
    return out.appended();
}

}  // extern "C"
