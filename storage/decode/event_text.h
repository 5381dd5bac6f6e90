// The texts of one event record that the event decoders and the event
// library share: the device an event concerns and its specific data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tidecore/decode_event.h"

namespace tidecore::decode {

// Both write as snprintf does: at most SIZE bytes with the terminator, and
// return the length of the whole text, so a result of SIZE or more means
// the text was cut.

// "PD 3", "LD 0", "Ctrl 1", ... by the event's class (see decod_getStringEventDeviceId).
size_t eventDeviceText(const EventRecord& event, char* dst, size_t size);

// The event-specific text ("42%", "Bad LBA 0x..."), or "" when the event has none.
size_t eventInfoText(const EventRecord& event, char* dst, size_t size);

}  // namespace tidecore::decode
