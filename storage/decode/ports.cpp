// Fibre Channel and parallel SCSI port texts, and the controller's front-end type.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "storage/decode/bytes.h"
#include "storage/decode/text_list.h"
#include "storage/decode/text_table.h"
#include "tidecore/decode_controller.h"
#include "tidecore/decode_ports.h"
#include "tidecore/result_codes.h"

using namespace tidecore::decode;

namespace {

// Formats port codes, bit masks and addresses into a caller's buffer, and returns a result code
// rather than a length. Getters based on a table pick a text and finish through put, which reports
// a null destination as kNoBuffer; those that print directly make that test themselves. No buffer
// size is passed, so the caller must provide room for the longest text. decod_getFrontendType
// stands apart: it reads one byte from a controller information reply.
constexpr uint32_t kNoBuffer = I2_RC_OPERATION_FAILED;

uint32_t put(char* dst, const char* text) {
    if (dst == nullptr) return kNoBuffer;
    std::strcpy(dst, text);
    return I2_RC_NO_ERROR;
}

// Callers may build their list before DST has been tested, because nothing is written to DST until
// copyTo.
uint32_t put(char* dst, const TextList& list) {
    if (dst == nullptr) return kNoBuffer;
    list.copyTo(dst);
    return I2_RC_NO_ERROR;
}

// CODE is compared as given, so callers that want only its low byte mask it first. A code without
// a row gets FALLBACK.
template <size_t N>
uint32_t putCode(char* dst, const CodedText (&rows)[N], uint32_t code,
                 const char* fallback = kUnknownText) {
    return put(dst, codeText(rows, code, fallback));
}

// The first set bit of the four topology bits 0x100 ... 0x800.
const char* topology(uint32_t bits, const char* const (&texts)[4]) {
    // The lowest set bit wins: 0xA00 contains 0x200 and 0x800 and gives entry 1. With none of the
    // four set the result is null, and each caller decides what that means.
    for (int i = 0; i < 4; ++i) {
        if (bits & (0x100u << i)) return texts[i];
    }
    return nullptr;
}

// Entry i belongs to bit 0x100 << i, so this array and the suffixes below must keep the same
// order.
constexpr const char* kTopologies[4] = {"Point to Point", "Private Loop", "Fabric Direct",
                                        "Public Loop"};
constexpr const char* kTopologySuffixes[4] = {" (Point to Point)", " (Private Loop)",
                                              " (Fabric Direct)", " (Public Loop)"};

}  // namespace

extern "C" {

uint32_t decod_getStringFCPortWWN(char* dst, uint64_t w) {
    if (dst == nullptr) return kNoBuffer;
    // The most significant byte comes first: 0x0102030405060708 gives "01-02-03-04-05-06-07-08".
    // The casts are needed because %02x expects an unsigned int, not a 64-bit value.
    std::sprintf(dst, "%02x-%02x-%02x-%02x-%02x-%02x-%02x-%02x", unsigned(w >> 56 & 0xFF),
                 unsigned(w >> 48 & 0xFF), unsigned(w >> 40 & 0xFF), unsigned(w >> 32 & 0xFF),
                 unsigned(w >> 24 & 0xFF), unsigned(w >> 16 & 0xFF), unsigned(w >> 8 & 0xFF),
                 unsigned(w & 0xFF));
    return I2_RC_NO_ERROR;
}

uint32_t decod_getStringFCTransceiverCode(char* dst, const uint8_t* c) {
    if (dst == nullptr || c == nullptr) return kNoBuffer;
    // Bytes are printed in memory order, and C must point to at least eight of them.
    std::sprintf(dst, "%02x-%02x-%02x-%02x-%02x-%02x-%02x-%02x", c[0], c[1], c[2], c[3], c[4],
                 c[5], c[6], c[7]);
    return I2_RC_NO_ERROR;
}

uint32_t decod_getStringFCVendorOUI(char* dst, const uint8_t* o) {
    if (dst == nullptr || o == nullptr) return kNoBuffer;
    std::sprintf(dst, "%02x-%02x-%02x", o[0], o[1], o[2]);
    return I2_RC_NO_ERROR;
}

uint32_t decod_getStringFCVendorRevision(char* dst, const uint8_t* r) {
    if (dst == nullptr || r == nullptr) return kNoBuffer;
    // A zero first byte means there is no revision to show.
    if (r[0] == 0) return put(dst, "N/A");
    // Exactly four characters are taken, so the field needs no terminator of its own.
    std::sprintf(dst, "%c%c%c%c", r[0], r[1], r[2], r[3]);
    return I2_RC_NO_ERROR;
}

uint32_t decod_getStringFCu64(char* dst, int64_t value) {
    if (dst == nullptr) return kNoBuffer;
    // The value is signed, so one with every bit set prints as -1.
    std::sprintf(dst, "%" PRId64, value);
    return I2_RC_NO_ERROR;
}

uint32_t decod_getStringFCLoggedInDevicePortId(char* dst, uint32_t id) {
    if (dst == nullptr) return kNoBuffer;
    // Port ids are 24 bits wide, so the top byte is dropped: 0x00010203 gives "0x010203".
    std::sprintf(dst, "0x%02x%02x%02x", id >> 16 & 0xFF, id >> 8 & 0xFF, id & 0xFF);
    return I2_RC_NO_ERROR;
}

uint32_t decode_getStringFCWareVersion(char* dst, uint32_t v) {
    if (dst == nullptr) return kNoBuffer;
    std::sprintf(dst, "%x.%02x.%02x.%02x", v >> 24, v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
    return I2_RC_NO_ERROR;
}

uint32_t decode_getStringFCPortState(char* dst, uint32_t state) {
    static constexpr CodedText rows[] = {{1, "Offline"},   {2, "Online"},
                                        {3, "Offline"},   {4, "Bypassed"},
                                        {5, "Diagnostic Mode"}, {6, "Link Down"},
                                        {7, "Error"},     {8, "Loopback Mode"}};
    // Only the low byte counts, so 0x102 reads as state 2, "Online".
    return putCode(dst, rows, state & 0xFF, "Invalid Mode");
}

uint32_t decode_getStringFCTopologyAttached(char* dst, uint32_t bits) {
    const char* text = topology(bits, kTopologies);
    // A null result must be replaced here, since put copies the text without testing it.
    return put(dst, text != nullptr ? text : kUnknownText);
}

uint32_t decode_getStringFCCurrentSpeed(char* dst, uint32_t speed) {
    // This test is for the exact value 1, while the others look at single bits. Speed 3 therefore
    // gives "2Gb/s", and 6 does too because bit 0x2 is tested before 0x4.
    if (speed == 1) return put(dst, "1Gb/s");
    if (speed & 0x2) return put(dst, "2Gb/s");
    if (speed & 0x4) return put(dst, "10Gb/s");
    if (speed & 0x8) return put(dst, "4Gb/s");
    return put(dst, kUnknownText);
}

uint32_t decode_getStringFCLinkConfigSpeed(char* dst, uint32_t speed) {
    // These are plain codes, not the speed bits used above: here 2 means 4Gb/s.
    static constexpr CodedText rows[] = {{0, "1Gb/s"}, {1, "2Gb/s"}, {2, "4Gb/s"}, {15, "Auto"}};
    return putCode(dst, rows, speed & 0xFF);
}

uint32_t decode_getStringFCTopologyConfiged(char* dst, uint32_t topologyCode) {
    // The numbering differs from decode_getStringFCPortType, where 11 is the NL-Port and 10 the
    // N-Port.
    static constexpr CodedText rows[] = {{1, "NL-Port"}, {2, "N-Port"}, {15, "Auto"}};
    return putCode(dst, rows, topologyCode & 0xFF);
}

uint32_t decode_getStringFCLinkType(char* dst, uint32_t type) {
    // The null at index 2 holds a place so that the later types keep their positions. Unlike most
    // codes here, TYPE is not cut to its low byte.
    static const char* const texts[] = {
        "Reserved", "Others", nullptr, "Copper Wire", "Single Mode 1300nm",
        "Single Mode 1500nm", "50u Laser Multi-mode", "50u LED Multi-mode",
        "62.5u Laser Multi-mode", "62.5u LED Multi-mode", "Multi-mode Long Wave",
        "Multi-mode Short Wave", "Laser Short Wave", "LED Short Wave", "1300nm Long Wave",
        "1500nm Long Wave"};
    return put(dst, tableText(texts, type));
}

uint32_t decode_getStringFCTransceiver(char* dst, uint32_t code) {
    static constexpr CodedText rows[] = {{1, "GBIC"},    {2, "FIXED"},   {3, "SFP"},
                                        {4, "SFP MIN"}, {127, "SFP MAX"}, {128, "Vendor Specific"}};
    return putCode(dst, rows, code & 0xFF);
}

uint32_t decode_getStringFCConnector(char* dst, uint32_t code) {
    // The codes have gaps, such as 12 to 31, so this is a list of rows to search rather than an
    // indexed table. A code in a gap gets kUnknownText.
    static constexpr CodedText rows[] = {
        {1, "SC"},          {2, "Copper 1"},    {3, "Copper 2"},      {4, "BNC TNC"},
        {5, "Coaxial"},     {6, "Fibre Jack"},  {7, "LC"},            {8, "MT RJ"},
        {9, "MU"},          {10, "SG"},         {11, "OPTICAL PIGT"}, {32, "HSSDC II"},
        {33, "COPPER PIGT"}, {128, "Vendor specific"}};
    return putCode(dst, rows, code & 0xFF);
}

uint32_t decod_getStringFCSerialEncoding(char* dst, uint32_t code) {
    static const char* const texts[] = {"UNSPEC", "8B10B", "4B5B", "NRZ", "Manchester"};
    return put(dst, tableText(texts, code & 0xFF));
}

uint32_t decode_getStringFCTSupportedFeature(char* dst, uint32_t features, uint32_t classes) {
    TextList list;
    if (features & 0x8) list.add("Initiator Mode");
    if (features & 0x4) list.add("Target Mode");
    // Either of the two bits adds the entry, and both together still add it once.
    if (features & 0x30) list.add("Alias");
    if (classes & 0x1) list.add("Service Class 1");
    if (classes & 0x2) list.add("Service Class 2");
    if (classes & 0x4) list.add("Service Class 3");
    return put(dst, list);
}

uint32_t decod_getStringFCSupportedSpeed(char* dst, uint32_t bits) {
    TextList list;
    // The tests run from fastest to slowest, not in bit order, because 0x4 stands for 10Gb/s and
    // 0x8 for 4Gb/s. Bits 0xB list 4Gb/s, 2Gb/s and 1Gb/s.
    if (bits & 0x4) list.add("10Gb/s");
    if (bits & 0x8) list.add("4Gb/s");
    if (bits & 0x2) list.add("2Gb/s");
    if (bits & 0x1) list.add("1Gb/s");
    return put(dst, list);
}

uint32_t decode_getStringFCTSupportedCOS(char* dst, const uint16_t* classes) {
    if (dst == nullptr || classes == nullptr) return kNoBuffer;
    static const char* const texts[] = {
        "Class Of Service Unknown", "Class Of Service 1", "Class Of Service 2",
        "Class Of Service 3",       "Class Of Service 4", "Class Of Service 5",
        "Class Of Service 6",       "Class Of Service F"};
    TextList list;
    // The list ends at 0xFFFF or after eight entries. The index is tested first, so a full list
    // needs no end marker and a ninth entry is not read.
    for (int i = 0; i < 8 && classes[i] != 0xFFFF; ++i) {
        // A class beyond the table is skipped without ending the list. Index 7 is class F, not
        // class 7.
        if (classes[i] < std::size(texts)) list.add(texts[classes[i]]);
    }
    return put(dst, list);
}

uint32_t decode_getStringFCSupportedTypes(char* dst, const uint16_t* types) {
    if (dst == nullptr || types == nullptr) return kNoBuffer;
    TextList list;
    for (int i = 0; i < 8 && types[i] != 0xFFFF; ++i) {
        // Type 8 is the only one with a text; the others are passed over, so the list may stay
        // empty.
        if (types[i] == 8) list.add("SCSI - FCP");
    }
    return put(dst, list);
}

uint32_t decode_getStringFCPortType(char* dst, uint32_t topologyBits, uint16_t portType) {
    if (dst == nullptr) return kNoBuffer;
    // The port name must be copied first, because strcat extends the string already in DST. Port
    // type 11 with topology bit 0x200 gives "NL-Port (Private Loop)".
    std::strcpy(dst, portType == 11 ? "NL-Port" : portType == 10 ? "N-Port" : "N/A");
    if (const char* suffix = topology(topologyBits, kTopologySuffixes)) std::strcat(dst, suffix);
    return I2_RC_NO_ERROR;
}

uint32_t decod_getFrontendType(uint8_t* type, const void* buffer, uint32_t bufferSize) {
    constexpr uint32_t kFrontEndTypeAt = 306;
    const uint8_t* record = nullptr;
    const uint32_t result = decod_locateBufferCtrlInfo(buffer, bufferSize, 0, 0, &record);
    // A failed search is returned before TYPE is tested, so a bad buffer takes precedence over a
    // null TYPE.
    if (result != I2_RC_NO_ERROR) return result;
    if (type == nullptr) return I2_RC_INVALID_PARAMETER;
    if (readU16(record, 4) != 0) return I2_RC_NOT_FOUND;
    // The length at byte 2 leaves out the 4-byte header. Reading byte 306 needs a total of at
    // least 307, so a length of 303 is accepted and 302 is refused.
    if (4u + readU16(record, 2) <= kFrontEndTypeAt) return I2_RC_INVALID_DATA_BUFFER;
    *type = record[kFrontEndTypeAt];
    return I2_RC_NO_ERROR;
}

uint32_t decode_getStringSCSIPortMaxRate(char* dst, uint32_t rate) {
    static constexpr CodedText rows[] = {{1, "320MB/s"}, {2, "160MB/s"}, {3, "80MB/s"},
                                        {255, "Unknown"}};
    return putCode(dst, rows, rate & 0xFF, "");
}

uint32_t decode_getStringSCSITermStatus(char* dst, uint32_t status) {
    // Only a low byte of exactly 1 counts as on.
    return put(dst, (status & 0xFF) == 1 ? "ON" : "OFF");
}

uint32_t decode_getStringSCSITargetRunningMode(char* dst, uint16_t mode) {
    static constexpr CodedText rows[] = {{5, "5MB/s"},     {16, "10MB/s"},    {32, "20MB/s"},
                                        {64, "40MB/s"},   {128, "80MB/s"},   {0x160, "160MB/s"},
                                        {0x320, "320MB/s"}};
    // MODE is compared with all its 16 bits, and one without a row reads as "0MB/s".
    return putCode(dst, rows, mode, "0MB/s");
}

uint32_t decode_getStringSCSITargetBusWidth(char* dst, uint32_t width) {
    static constexpr CodedText rows[] = {{1, "Narrow"}, {2, "Wide"}};
    return putCode(dst, rows, width & 0xFF, "");
}

uint32_t decode_getStringSCSITargetStatus(char* dst, uint32_t status, uint32_t id) {
    if (dst == nullptr) return kNoBuffer;
    const char* state = status == 1 ? "Deactive" : status == 2 ? "Active" : "";
    // The id is cut to its low byte but STATUS is compared whole: status 2 with id 0x105 gives "5
    // Active".
    std::sprintf(dst, "%d %s", static_cast<int>(id & 0xFF), state);
    return I2_RC_NO_ERROR;
}

uint32_t decode_getStringSCSIPortSetTermCtl(char* dst, uint32_t control) {
    // Every other value, including 0 and 2, reads as "OFF".
    static constexpr CodedText rows[] = {{1, "Automatic"}, {3, "ON"}};
    return putCode(dst, rows, control & 0xFF, "OFF");
}

uint32_t decode_getStringSCSIPortSetDVCtl(char* dst, uint32_t control) {
    static constexpr CodedText rows[] = {{1, "None"}, {2, "Basic"}, {3, "Enhanced"}};
    return putCode(dst, rows, control & 0xFF, "");
}

}  // extern "C"
