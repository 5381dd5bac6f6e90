// Three-slot operational status lists and their texts, shared by the
// controller, logical drive, disk array and physical drive decoders.
#pragma once

#include <cstdint>

namespace tidecore::decode {

// Every slot empty (0xFFFF).
void clearStatusSlots(uint16_t* slots);

// The text of CODE copied into DST; returns its length.
int writeStatusText(char* dst, uint16_t code);

// The texts of the non-empty slots in order, joined by ", ". When every
// slot is empty DST is left unchanged and 0 is returned. Returns the length.
int writeStatusListText(char* dst, const uint16_t* slots, uint32_t slotCount);

}  // namespace tidecore::decode
