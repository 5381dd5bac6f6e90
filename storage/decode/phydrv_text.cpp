// Texts of a physical drive's interface, speed, transfer modes, type,
// protocol and identity, and the settings texts read back into codes.
#include <cstdio>
#include <cstring>

#include "storage/decode/bytes.h"
#include "storage/decode/name_lookup.h"
#include "storage/decode/reply_walk.h"
#include "storage/decode/text_copy.h"
#include "storage/decode/text_table.h"
#include "tidecore/decode_common.h"
#include "tidecore/decode_phydrv.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// Maps numeric drive codes to display texts, and a few settings texts back to codes. Lookups in a
// table go through tableText, while composed texts are printed into the caller's buffer and their
// length is returned. Those functions take no buffer size, so the caller must provide room for the
// longest text. decod_getStringPhyDrvTypeEx instead returns a buffer shared by all its calls.
constexpr const char* kNotSelected = "Not Selected";
// Code 0 has no mode, so each mode number is one less than its index: code 6 is UDMA5.
constexpr const char* const kUltraDmaModes[] = {nullptr, "UDMA0", "UDMA1", "UDMA2",
                                                "UDMA3", "UDMA4", "UDMA5"};
constexpr const char* const kMultiDmaModes[] = {nullptr, "MDMA0", "MDMA1", "MDMA2"};
// Index 0 has no text, so the functions that index this table directly first make sure the index
// is 1 to 3.
constexpr const char* const kLinkSpeeds[] = {nullptr, "1.5Gb/s", "3Gb/s", "6Gb/s"};
constexpr uint32_t kSasLinkRateBase = 8;  // SAS port link rates 8, 9, 10: 1.5, 3, 6 Gb/s

constexpr uint32_t kTypeSas = 4;
constexpr uint32_t kTypeNvme = 7;

// The shared text of decod_getStringPhyDrvTypeEx.
char cls_strPhydrvDeviceType[16];

using CodeText = NamedCode;

// A null CODE and an unlisted text give the same error. The null test comes first because
// codeByName is handed that pointer to store through.
template <size_t N>
uint32_t codeOfText(const CodeText (&table)[N], const char* text, uint32_t* code) {
    if (code == nullptr || !codeByName(table, text, code)) return I2_RC_INVALID_SETTING_PARAMETERS;
    return I2_RC_NO_ERROR;
}

}  // namespace

extern "C" {

uint32_t decod_getPDSpeed(const char* text, uint32_t* code) {
    // A text with no row, such as "6gb", is refused. Codes 1 and 2 agree with the positions in
    // kLinkSpeeds.
    static constexpr CodeText kSpeeds[] = {{"auto", 0}, {"1.5gb", 1}, {"3gb", 2}};
    return codeOfText(kSpeeds, text, code);
}

uint32_t decod_getPDTransferMode(const char* text, uint32_t* code) {
    // The high digit selects the family, 4 for UDMA and 2 for MDMA, and the low digit is the mode.
    // These are not the codes the display functions take: UDMA5 is 0x45 here but index 6 in
    // kUltraDmaModes.
    static constexpr CodeText kModes[] = {{"UDMA0", 0x40}, {"UDMA1", 0x41}, {"UDMA2", 0x42},
                                          {"UDMA3", 0x43}, {"UDMA4", 0x44}, {"UDMA5", 0x45},
                                          {"MDMA0", 0x20}, {"MDMA1", 0x21}, {"MDMA2", 0x22}};
    return codeOfText(kModes, text, code);
}

// KIND doubles as the multiword code. When it is 0, MODE picks the UDMA text; otherwise KIND
// itself is the index and MODE is ignored, so kind 2 gives "MDMA1".
const char* decod_getStringPDDMAMode(uint32_t kind, uint32_t mode) {
    if (kind == 0) return tableText(kUltraDmaModes, mode, kNotSelected);
    return tableText(kMultiDmaModes, kind, kNotSelected);
}

const char* decod_getStringPDMultiDMAMode(uint32_t mode) {
    return tableText(kMultiDmaModes, mode, kNotSelected);
}

const char* decod_getStringPDUltraDMAMode(uint32_t mode) {
    return tableText(kUltraDmaModes, mode, kNotSelected);
}

const char* decod_getStringPDCmdQueuingSupport(uint32_t code) {
    static constexpr const char* const kQueuing[] = {"Not Supported", "TCQ", "NCQ"};
    return tableText(kQueuing, code);
}

// Codes 1 and 2 are the TCQ and NCQ rows of kQueuing above, so the two must be changed together.
int decod_isPDCmdQueuingSupported(uint32_t code) { return code == 1 || code == 2; }

int decod_getStringPhyDrvLocation(char* dst, uint32_t enclosure, uint32_t slot) {
    // 0xFFFF and anything wider counts as no location; 0xFFFE is the highest number printed.
    if (enclosure >= 0xFFFF || slot >= 0xFFFF) return copyText(dst, kUnknownText);
    return std::sprintf(dst, "Encl%u Slot%u", enclosure, slot);
}

// Every type other than 4 and 7 reads as SATA.
const char* decod_getStringPhyDrvType(uint32_t type) {
    if (type == kTypeSas) return "SAS";
    if (type == kTypeNvme) return "NVMe";
    return "SATA";
}

const char* decod_getStringPnyDrvMediaType(uint32_t media) {
    if (media == 0) return "HDD";
    if (media == 2) return "SSD";
    return "NVMe";
}

// Type 4 with media 2 gives "SAS SSD".
int decod_getStringPhyDrvFullType(uint32_t type, uint32_t media, char* dst) {
    return std::sprintf(dst, "%s %s", decod_getStringPhyDrvType(type),
                        decod_getStringPnyDrvMediaType(media));
}

// The returned text lasts only until the next call, so a caller that keeps it must copy it. It is
// cut at 15 characters, which "SATA Array Ctrl" fills exactly.
const char* decod_getStringPhyDrvTypeEx(uint32_t type, uint32_t peripheralType) {
    static constexpr const char* const cls_pstrScsiPeripheralDeviceType[] = {
        "Disk", "Tape", "", "", "CDROM", "CDROM", "", "", "", "", "", "", "Array Ctrl",
        "SES Expender"};
    std::snprintf(cls_strPhydrvDeviceType, sizeof cls_strPhydrvDeviceType, "%s %s",
                  decod_getStringPhyDrvType(type),
                  tableText(cls_pstrScsiPeripheralDeviceType, peripheralType));
    return cls_strPhydrvDeviceType;
}

const char* decod_getStringNVMESpeed(uint32_t code) {
    static constexpr const char* const kSpeeds[] = {"2.5 GT/s",  "5.0 GT/s",  "8.0 GT/s",
                                                    "16.0 GT/s", "32.0 GT/s", "64.0 GT/s"};
    return tableText(kSpeeds, code);
}

const char* decod_getStringNVMEWidth(uint32_t code) {
    // The lane count is 1 shifted left by the code, so code 3 is x8.
    static constexpr const char* const kWidths[] = {"x1", "x2", "x4", "x8", "x16"};
    return tableText(kWidths, code);
}

int decod_getStringNVMEVersion(uint32_t version, char* dst) {
    // The major number is the upper 16 bits and the minor number bits 8-15; the low byte is
    // dropped. 0x00010300 gives "1.3".
    return std::sprintf(dst, "%u.%u", version >> 16, (version >> 8) & 0xFF);
}

int decod_getStringNVMEMaxIOSize(uint32_t size, char* dst) {
    // SIZE counts 512-byte units, so 2048 of them make 1 MB and 256 make "128 KB". Division drops
    // the remainder: 3 units print as "1 KB". The next test keeps 0 and 1 in bytes, since halving
    // would turn both into 0 KB.
    if (size >= 2048) return std::sprintf(dst, "%u MB", size / 2048);
    if (size <= 1) return std::sprintf(dst, "%u B", size * 512);
    return std::sprintf(dst, "%u KB", size / 2);
}

int decod_getStringPhyDrvSpeed(char* dst, uint32_t code) {
    if (code >= 1 && code <= 3) return copyText(dst, kLinkSpeeds[code]);
    // Keeps the raw code in the text, so an unlisted speed can still be identified.
    return std::sprintf(dst, "%s (%u)", kUnknownText, code);
}

int decod_getStringPhyDrvInterface(char* dst, const uint8_t* record, const uint8_t* sasPort) {
    // The drive type is the last field read.
    if (record == nullptr || !taggedRecordHolds(record, 102, 2)) return copyText(dst, kUnknownText);
    const uint32_t type = readU16(record, 102);
    // A SAS drive without port data falls through to the last line, because the test after this
    // block does not accept type 4.
    if (type == kTypeSas && sasPort != nullptr) {
        const uint32_t rate = readU8(sasPort, 36);
        if (rate >= kSasLinkRateBase && rate < kSasLinkRateBase + 3) {
            // The added 1 steps over the empty first entry: rate 9 gives index 2 and "SAS 3Gb/s".
            return std::sprintf(dst, "%s %s", "SAS", kLinkSpeeds[rate - kSasLinkRateBase + 1]);
        }
        return std::sprintf(dst, "%s unknown(%u)", "SAS", rate);
    }
    if (type == 1 || type == kTypeNvme) {
        const uint32_t speed = readU8(record, 89);
        if (speed >= 1 && speed <= 3) return std::sprintf(dst, "SATA %s", kLinkSpeeds[speed]);
        return std::sprintf(dst, "%s (%u)", kUnknownText, speed);
    }
    return copyText(dst, kUnknownText);
}

// MAJOR is read in two ways. If a bit from 3 to 14 is set it is an ATA mask with one bit per
// supported version; otherwise it is taken as a SCSI level.
int decod_getStringPhyDrvProtocolVersion(char* dst, uint32_t major, uint32_t minor) {
    const uint32_t low = major & 0xFFFF;
    if (low == 0 || low == 0xFFFF) return copyText(dst, "Not reported");
    // Goes downwards so that the highest version wins: 0x01F0 has bits 4 to 8 set and gives
    // "ATA/ATAPI-8".
    for (int bit = 14; bit >= 3; --bit) {
        if ((major & (1u << bit)) == 0) continue;
        if (bit == 3) return copyText(dst, "ATA-3");
        return std::sprintf(dst, "ATA/ATAPI-%d", bit);
    }
    // Small values get here because bits 0 to 2 are not part of the scan above. Level 6 with minor
    // 0 has no name of its own and prints as "SCSI 6.0".
    if (major == 5) return copyText(dst, "SPC-3");
    if (major == 4) return copyText(dst, "SPC-2");
    if (major == 3) return copyText(dst, "SPC");
    return std::sprintf(dst, "SCSI %u.%u", major, minor);
}

int decod_getStringTrimType(char* dst, uint32_t type) {
    static constexpr const char* const kTrim[] = {"Not Support TRIM", "IRAT", "DRAT", "RZAT"};
    return copyText(dst, tableText(kTrim, type, "Unknow"));
}

int decod_getStringPhyDrvModel(char* dst, const uint8_t* field) {
    // Model, serial number and firmware revision share one converter and differ only in the last
    // argument: 40, 24 and 8.
    return decod_getStringSATAFRUInfo(dst, field, 40);
}

int decod_getStringPhyDrvSerialNo(char* dst, const uint8_t* field) {
    return decod_getStringSATAFRUInfo(dst, field, 24);
}

int decod_getStringPhyDrvFirmwareRev(char* dst, const uint8_t* field) {
    return decod_getStringSATAFRUInfo(dst, field, 8);
}

}  // extern "C"
