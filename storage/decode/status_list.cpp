// Status slot lists as text.
#include "storage/decode/status_list.h"

#include <cstring>

#include "tidecore/decode_common.h"

namespace tidecore::decode {

int statusText(char* dst, uint16_t code) {
    const char* text = decod_getStringOpStatus(code);
    const size_t size = std::strlen(text);
    std::memcpy(dst, text, size + 1);
    return static_cast<int>(size);
}

int statusSlotsText(char* dst, const uint16_t* slots, uint32_t count) {
    size_t length = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (slots[i] == kEmptyStatusSlot) continue;
        if (length > 0) {
            std::memcpy(dst + length, ", ", 2);
            length += 2;
        }
        length += static_cast<size_t>(statusText(dst + length, slots[i]));
    }
    return static_cast<int>(length);
}

void clearStatusSlots(uint16_t* slots, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) slots[i] = kEmptyStatusSlot;
}

}  // namespace tidecore::decode
