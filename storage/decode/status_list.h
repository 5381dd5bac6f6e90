// Status slot lists: a few u16 operational status codes, 0xFFFF for an
// empty slot, shown as one text.
#pragma once

#include <cstdint>

namespace tidecore::decode {

inline constexpr uint16_t kEmptyStatusSlot = 0xFFFF;

// The texts of the non-empty slots in order, joined by ", ", written into
// DST. When every slot is empty DST is left unchanged and 0 is returned;
// otherwise the length of the text.
int statusSlotsText(char* dst, const uint16_t* slots, uint32_t count);

}  // namespace tidecore::decode
