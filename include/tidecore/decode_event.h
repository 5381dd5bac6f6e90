/* Event decoders. */
#ifndef TIDECORE_DECODE_EVENT_H
#define TIDECORE_DECODE_EVENT_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* Event log locations that can be read. */
#define EVENT_LOCATION_RAM 1u
#define EVENT_LOCATION_DDF 2u
#define EVENT_LOCATION_NVRAM 4u

/* 0 for the event log locations 1, 2 and 4; 0x20001 "invalid event location"
 * for every other code (3 included). */
TIDECORE_API uint32_t decod_validateEventLocation(uint32_t location);

TIDECORE_END_DECLS

#endif
