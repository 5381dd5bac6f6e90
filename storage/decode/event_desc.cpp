// Reasons and percentages added to event descriptions.
#include <cstdio>
#include <cstring>

#include "storage/decode/bytes.h"
#include "storage/decode/text_table.h"
#include "tidecore/decode_event_desc.h"

using namespace tidecore::decode;

namespace {

// Compared with the 16-bit values at bytes 14 and 12 of the event; both must match before a reason
// is added.
constexpr uint16_t kShutdownClass = 4, kShutdownCode = 6;

// Looked up by code, not by position, so the gap between 0x02 and 0x0F needs no filler rows.
constexpr CodedText kShutdownReasons[] = {
    {0x00, "Unknown"},
    {0x01, "Host shutdown"},
    {0x02, "Host restart"},
    {0x0F, "Host sleep"},
    {0x10, "Host hibernate"},
    {0x11, "Host unplug"},
    {0x12, "Host sleep with background activity"},
    {0x13, "Host hibernate with background activity"},
    {0x14, "Host hotplug with background activity"},
    {0x15, "Software shutdown"},
    {0x16, "Power button"},
    {0x17, "Physical drive temperature too high"},
    {0x18, "Device temperature too high"},
    {0x19, "Software restart command"},
    {0x1A, "Software restart command"},
};

// A code means progress only together with its class: code 9 counts for classes 3, 11 and 18, but
// not for class 8.
bool isProgressEvent(uint16_t eventClass, uint16_t code) {
    switch (eventClass) {
        case 3: return code == 9;
        case 8: return code == 16;
        case 11:
        case 18: return code == 9;
        case 12: return code == 12;
        case 15: return code == 18 || code == 19;
        case 27: return code == 11;
        default: return false;
    }
}

}  // namespace

extern "C" {

// Returns the text length without the terminator, or 0 for a null argument. TEXT needs room for
// the description plus up to 50 characters of suffix and the terminator, since no size is passed.
int decod_getStrEventDesc(char* text, const char* description, const uint8_t* event) {
    if (text == nullptr || description == nullptr || event == nullptr) return 0;
    std::strcpy(text, description);
    if (readU16(event, 14) == kShutdownClass && readU16(event, 12) == kShutdownCode) {
        // A null reason leaves the description as it was copied.
        if (const char* reason = codeText(kShutdownReasons, event[16], nullptr)) {
            const size_t length = std::strlen(text);
            // The length test comes first so that an empty text is not read before its start.
            // "Drive stopped" with code 0x16 becomes "Drive stopped. [Reason] Power button".
            if (length == 0 || text[length - 1] != '.') std::strcat(text, ".");
            std::strcat(text, " [Reason] ");
            std::strcat(text, reason);
        }
    }
    return static_cast<int>(std::strlen(text));
}

// TEXT must already hold a terminated string with room for the addition. Other events leave both
// TEXT and LENGTH unchanged.
void decod_appendEventPercentString(char* text, uint32_t* length, const uint8_t* event) {
    if (text == nullptr || length == nullptr || event == nullptr) return;
    if (!isProgressEvent(readU16(event, 14), readU16(event, 12))) return;
    const size_t at = std::strlen(text);
    // "Rebuild" with 45 in byte 17 becomes "Rebuild 45%". LENGTH then becomes 12, as it counts the
    // terminator.
    std::sprintf(text + at, " %d%%", event[17]);
    *length = static_cast<uint32_t>(std::strlen(text) + 1);
}

}  // extern "C"
