// Status slot lists as text.
#include "storage/decode/status_list.h"

#include <cstring>

#include "tidecore/decode_common.h"

namespace tidecore::decode {

int statusSlotsText(char* dst, const uint16_t* slots, uint32_t count) {
    size_t length = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (slots[i] == kEmptyStatusSlot) continue;
        const char* text = decod_getStringOpStatus(slots[i]);
        if (length > 0) {
            std::memcpy(dst + length, ", ", 2);
            length += 2;
        }
        const size_t size = std::strlen(text);
        std::memcpy(dst + length, text, size + 1);
        length += size;
    }
    return static_cast<int>(length);
}

}  // namespace tidecore::decode
