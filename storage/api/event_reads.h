// The event log reads inside the library: the shared sender, the location
// statistics and the window of the last events.
#pragma once

#include <cstdint>

#include "tidecore/result_buffer.h"

namespace tidecore {

// The sender all three reads end in (no client check): 0x402 for a null
// request or buffer, the request check's code, or the send's.
uint32_t _getFwEvents(uint64_t device, uint32_t session, ObjectQueryRequest* request, void* buffer, uint32_t length);

// The statistics of one event log: its oldest and newest sequence numbers
// and the number of events it holds.
struct LocationStats {
    uint32_t first, last, held;
};
uint32_t readLocationStats(uint64_t device, uint32_t session, uint8_t location, LocationStats& stats);

struct EventWindow {
    uint32_t start;
    uint32_t count;
};

// The run of COUNT events that ends with the newest one, for a log whose
// first and last sequence numbers are FIRST and LAST and that holds HELD.
EventWindow lastEventsWindow(uint32_t first, uint32_t last, uint32_t held, uint32_t count);

}  // namespace tidecore
