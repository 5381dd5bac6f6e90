/* Additions to event descriptions: the reason of a controller shutdown event
 * and the progress percentage of background activity events. EVENT is a
 * 64-byte event record (u16 code at byte 12, u16 class at byte 14,
 * event-specific data from byte 16). */
#ifndef TIDECORE_DECODE_EVENT_DESC_H
#define TIDECORE_DECODE_EVENT_DESC_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* Copies DESCRIPTION into TEXT. For event 0x40006 (class 4, code 6) the
 * reason code, the first event-specific byte (record byte 16) read as two
 * hex digits, adds its reason: the description gets a final "." (unless it
 * has one) and " [Reason] " with the reason's words: "00" Unknown, "01" Host
 * shutdown, "02" Host restart, "0F" Host sleep, "10" Host hibernate, "11"
 * Host unplug, "12" Host sleep with background activity, "13" Host hibernate
 * with background activity, "14" Host hotplug with background activity, "15"
 * Software shutdown, "16" Power button, "17" Physical drive temperature too
 * high, "18" Device temperature too high, "19" and "1A" Software restart
 * command; other codes add nothing. TEXT holds the description and 64 more.
 * Returns the length of TEXT (0 with TEXT untouched for a null argument). */
TIDECORE_API int decod_getStrEventDesc(char *text, const char *description, const uint8_t *event);

/* Appends " N%" (N the event's byte 17) to TEXT for the progress events:
 * class 8 code 16; class 11 or 18 code 9; class 12 code 12; class 15 code 18
 * or 19; class 27 code 11; class 3 code 9. *LENGTH is then the text's length
 * + 1. Other events leave TEXT and *LENGTH as they are. TEXT has room for 6
 * more characters. */
TIDECORE_API void decod_appendEventPercentString(char *text, uint32_t *length, const uint8_t *event);

TIDECORE_END_DECLS

#endif
