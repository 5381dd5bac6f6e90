// The built-in names of the event definitions (classes, severities, log
// locations) and the text checks and conversions of the loader.
#include <libxml/encoding.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "storage/decode/event_texts/event_status.h"
#include "tidecore/event_strings.h"
#include "tidecore/result_codes.h"

namespace tidecore::decode {
namespace {

struct ClassDef {
    uint64_t id;
    const char* name;
};

// Sorted by name: searched by name, the format of the definition file.
constexpr ClassDef ls_icdClassDefs[] = {
    {20, "backend_controller"}, {1, "battery"}, {2, "bbu"}, {26, "blower"}, {34, "clearbay"},
    {4, "controller"}, {5, "cooling_device"}, {10, "ddf"}, {19, "disk_array"}, {7, "frontend_controller"},
    {31, "fw_update"}, {8, "initialization"}, {9, "logical_drive"}, {35, "lun_copy"}, {11, "media_patrol"},
    {21, "oce"}, {36, "os"}, {27, "pdm"}, {13, "physical_disk"}, {39, "power_management"}, {14, "psu"},
    {12, "raid_migration"}, {22, "raidlevel_migration"}, {15, "rebuild"}, {3, "redundancy_check"},
    {25, "resource"}, {38, "schedule"}, {6, "sep"}, {16, "smart"}, {29, "sparecheck"},
    {23, "stripelevel_migration"}, {17, "subsystem"}, {18, "sync"}, {30, "temperature"}, {33, "ups"},
};
// Catches a row lost or added, but not a wrong order. The order is that of strcmp:
// "raid_migration" stands before "raidlevel_migration" because '_' (0x5F) is less than 'l' (0x6C).
static_assert(std::size(ls_icdClassDefs) == 35);

struct SeverityDef {
    uint8_t id;
    const char* name;
};

// Both sorted by name; the ids are the same in the same order.
constexpr SeverityDef ls_isdSeverityDefs[] = {
    {6, "critical"}, {7, "fatal"}, {2, "info"}, {5, "major"},
    {4, "minor"}, {1, "other"}, {0, "unknown"}, {3, "warning"},
};
constexpr SeverityDef ls_isdSeverityAndAboveDefs[] = {
    {6, "critical and above"}, {7, "fatal and above"}, {2, "info and above"}, {5, "major and above"},
    {4, "minor and above"}, {1, "other and above"}, {0, "unknown and above"}, {3, "warning and above"},
};

// Not sorted by name, so byName must not be used on it; getLogLocationIndex walks the rows
// instead. The ids start at 1, which leaves 0 free for "no location".
constexpr SeverityDef ls_ildLogLocationDefs[] = {
    {1, "ram"}, {2, "ddf"}, {3, "buzzer"}, {4, "nvram"}, {5, "popup"},
};

// A binary search, so the rows must be in strcmp order. lower_bound gives the first row not less
// than NAME, which may be a different name, hence the second comparison.
template <typename Row, size_t N>
const Row* byName(const Row (&rows)[N], const char* name) {
    if (!name) return nullptr;
    auto it = std::lower_bound(std::begin(rows), std::end(rows), name,
                               [](const Row& r, const char* n) { return std::strcmp(r.name, n) < 0; });
    return it != std::end(rows) && std::strcmp(it->name, name) == 0 ? it : nullptr;
}

// Walks the rows one by one, because they are not ordered by id. Null means that no row has this
// id.
template <typename Row, size_t N, typename Id>
const Row* byId(const Row (&rows)[N], Id id) {
    auto it = std::find_if(std::begin(rows), std::end(rows), [&](const Row& r) { return r.id == id; });
    return it == std::end(rows) ? nullptr : it;
}

constexpr uint32_t kNotANumber = 260;
// 60 characters, three dots and the terminator make exactly the 64 bytes of the buffer in
// checkTextStr.
constexpr size_t kMessageTextShown = 60;
constexpr size_t kMessageTextWhole = 64;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void ParseStatus::add(size_t limit, const char* format, ...) {
    va_list args;
    va_start(args, format);
    addV(limit, format, args);
    va_end(args);
}

void ParseStatus::addV(size_t limit, const char* format, va_list args) {
    // Looks at the length before the message is added: at 895 characters a message is still taken
    // under a limit of 896, and may run past it.
    if (length_ >= limit) return;
    char message[256];
    std::vsnprintf(message, sizeof message, format, args);
    // Cuts the message to the room left, keeping a byte for the terminator. With 895 of the 1024
    // bytes in use, 1024 - 1 - 895 = 128 characters of a 200-character message go in.
    const size_t n = std::min(std::strlen(message), sizeof text_ - 1 - length_);
    std::memcpy(text_ + length_, message, n);
    length_ += n;
    text_[length_] = '\0';
}

ParseStatus& loaderStatus() {
    static ParseStatus status;
    return status;
}

}  // namespace tidecore::decode

using namespace tidecore::decode;

extern "C" {

// ID may be null when only the result code is wanted. No row has the id 0, so 0 always means that
// the name was not found.
uint32_t getClassId(const char* name, uint16_t* id) {
    const ClassDef* row = byName(ls_icdClassDefs, name);
    if (id) *id = row ? static_cast<uint16_t>(row->id) : 0;
    return row ? I2_RC_NO_ERROR : I2_RC_NOT_FOUND;
}

const char* getClassStr(uint16_t id) {
    const ClassDef* row = byId(ls_icdClassDefs, uint64_t{id});
    return row ? row->name : "unknown class";
}

// Returns no code: an id of 0 stands both for the name "unknown" and for a name not in the table.
void getEvtInternalSeverityId(const char* name, uint8_t* id) {
    const SeverityDef* row = byName(ls_isdSeverityDefs, name);
    if (id) *id = row ? row->id : 0;
}

const char* getEvtInternalStrSeverity(uint8_t id) {
    // The row is used without a null test, so each id below EVT_MAX_SEVERITIES must have one, here
    // and in the "and above" table. Ids from that limit on are read as 0.
    return byId(ls_isdSeverityDefs, id < EVT_MAX_SEVERITIES ? id : uint8_t{0})->name;
}

const char* getEvtInternalStrSeverityAndAbove(uint8_t id) {
    return byId(ls_isdSeverityAndAboveDefs, id < EVT_MAX_SEVERITIES ? id : uint8_t{0})->name;
}

// Leaves *INDEX alone when the name is null or unknown, so a caller has to set it to 0 first.
void getLogLocationIndex(const char* name, uint8_t* index) {
    if (!name || !index) return;
    for (const SeverityDef& row : ls_ildLogLocationDefs)
        if (std::strcmp(row.name, name) == 0) *index = row.id;
}

const char* getLogLocationStr(uint8_t index) {
    const SeverityDef* row = byId(ls_ildLogLocationDefs, index);
    return row ? row->name : "unknown log location";
}

// Reads hexadecimal text as unsigned 32-bit and other text as signed decimal. "0x1F" gives 1, then
// 1 << 4 | 15 = 31. A failure may leave a partial number in *VALUE.
uint32_t getIntFromStr(const char* text, uint32_t* value) {
    if (!text || !value) return kNotANumber;
    if (std::strstr(text, "0x") || std::strstr(text, "0X")) {
        *value = 0;
        // A bare "0x" has no digits and counts as 0, without an error.
        if (std::strlen(text) < 3) return I2_RC_NO_ERROR;
        uint64_t v = 0;
        for (const char* p = text + 2; *p; ++p) {
            const int d = hexDigit(*p);
            if (d < 0) return kNotANumber;
            v = v << 4 | static_cast<unsigned>(d);
            // Tested after each digit, so V cannot overflow its 64 bits: "0x123456789" ends at the
            // ninth digit, with 0x12345678 left in *VALUE.
            if (v > UINT32_MAX) return kNotANumber;
            *value = static_cast<uint32_t>(v);
        }
        return I2_RC_NO_ERROR;
    }
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    *value = static_cast<uint32_t>(static_cast<int32_t>(v));
    char back[24];
    // Printing the number back lets only its plain form pass: "42" does, while "007" comes back as
    // "7" and fails, as do "+5", "5a" and an empty text. "-1" passes and is stored as 0xFFFFFFFF.
    std::snprintf(back, sizeof back, "%d", static_cast<int>(v));
    const bool whole = v >= INT32_MIN && v <= INT32_MAX && std::strcmp(back, text) == 0;
    return whole ? I2_RC_NO_ERROR : kNotANumber;
}

uint32_t checkTextStr(const char* text, uint16_t fieldSize) {
    if (!text) return I2_RC_EVENT_TEXT_MISSING;
    const size_t length = std::strlen(text);
    // The terminator needs a byte, so a field of 32 takes at most 31. Bytes of UTF-8 are counted,
    // not characters: "ä" counts as two.
    if (length < fieldSize) return I2_RC_NO_ERROR;
    char shown[kMessageTextWhole] = {};
    if (length >= kMessageTextWhole) {
        std::snprintf(shown, sizeof shown, "%.*s...", static_cast<int>(kMessageTextShown), text);
    } else {
        std::snprintf(shown, sizeof shown, "%s", text);
    }
    loaderStatus().add(ParseStatus::kOwnLimit, "Error: string length should be less than %d for strign %s\n",
                       fieldSize - 1, shown);
    return I2_RC_EVENT_TEXT_TOO_LONG;
}

uint32_t toIsolat1(const char* text, char* field, uint16_t fieldSize) {
    if (!text || !field || fieldSize == 0) return I2_RC_XML_PARSER_ERROR;
    const size_t length = std::strlen(text);
    // In UTF-8 a character outside ASCII starts with a byte of 0xC2 or more, so this finds each
    // text that needs converting; plain ASCII is copied as it is.
    const bool wide = std::any_of(text, text + length, [](char c) { return static_cast<unsigned char>(c) > 0x80; });
    if (!wide) {
        std::snprintf(field, fieldSize, "%s", text);
        return I2_RC_NO_ERROR;
    }
    int in = static_cast<int>(length);
    // Goes in as the room without the terminator and comes back as the number of bytes written,
    // which is where the terminator goes.
    int out = fieldSize - 1;
    // Fails for a character that ISO-8859-1 lacks, such as the euro sign, and when input is left
    // over. The field is then emptied, so no half-converted text remains.
    if (UTF8Toisolat1(reinterpret_cast<unsigned char*>(field), &out, reinterpret_cast<const unsigned char*>(text),
                      &in) < 0 ||
        static_cast<size_t>(in) != length) {
        field[0] = '\0';
        return I2_RC_XML_PARSER_ERROR;
    }
    field[out] = '\0';
    return I2_RC_NO_ERROR;
}

uint32_t getNumEvt(void) { return 0; }

}  // extern "C"
