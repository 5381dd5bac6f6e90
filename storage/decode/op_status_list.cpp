// Three-slot status lists as text.
#include "storage/decode/op_status_list.h"

#include <cstring>

#include "tidecore/decode_common.h"
#include "tidecore/decode_controller.h"

namespace tidecore::decode {

// Turns fixed-size lists of 16-bit status codes into text. A list starts out cleared, so that a
// slot left unfilled is skipped later. The list writer then sends each remaining code through
// writeStatusText, which appends it in place.
void clearStatusSlots(uint16_t* slots) {
    for (uint32_t i = 0; i < DECOD_STATUS_SLOTS; ++i) slots[i] = DECOD_NO_STATUS;
}

int writeStatusText(char* dst, uint16_t code) {
    const char* text = decod_getStringOpStatus(code);
    const size_t length = std::strlen(text);
    // Copies the terminating zero too, so DST is a complete string after each code and the next
    // separator overwrites that zero.
    std::memcpy(dst, text, length + 1);
    return static_cast<int>(length);
}

int writeStatusListText(char* dst, const uint16_t* slots, uint32_t slotCount) {
    size_t length = 0;
    for (uint32_t i = 0; i < slotCount; ++i) {
        if (slots[i] == DECOD_NO_STATUS) continue;
        if (length != 0) {
            std::memcpy(dst + length, ", ", 2);
            length += 2;
        }
        length += static_cast<size_t>(writeStatusText(dst + length, slots[i]));
    }
    return static_cast<int>(length);
}

}  // namespace tidecore::decode
