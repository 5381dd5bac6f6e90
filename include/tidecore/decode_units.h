/* Enclosure, UPS, LUN and association replies, and the battery and UPS texts.
 *
 * The sized counts and locators validate as every decoder does (0x402 null
 * buffer, 0x406 a buffer shorter than 64 or than 64 + its data size, 0x402
 * null output) and never return a record that does not end inside the data. */
#ifndef TIDECORE_DECODE_UNITS_H
#define TIDECORE_DECODE_UNITS_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* Enclosure replies of records of their own length (8 + the record's byte
 * 7): the number of records that end inside the data. */
TIDECORE_API uint32_t decod_getBufferCountEnclInfo(const void *buffer, uint32_t bufferSize,
                                                   uint32_t *count);

/* The first of those records (long enough to hold byte 15) whose byte 15,
 * the enclosure id, is at least ID; 0x100 "not found" for none. */
TIDECORE_API uint32_t decod_locateBufferEnclInfo(const void *buffer, uint32_t bufferSize, uint32_t id,
                                                 const uint8_t **record);

/* UPS status and setting replies: 96-byte records from byte 64. The count is
 * the number of whole records; a locator takes the record INDEX (from 0) and
 * gives 0x100 when that record does not end inside the data. */
TIDECORE_API uint32_t decod_getBufferCountUPSStatus(const void *buffer, uint32_t bufferSize,
                                                    uint32_t *count);
TIDECORE_API uint32_t decod_locateBufferUPSStatus(const void *buffer, uint32_t bufferSize,
                                                  uint32_t index, const uint8_t **record);
TIDECORE_API uint32_t decod_locateBufferUPSSetting(const void *buffer, uint32_t bufferSize,
                                                   uint32_t index, const uint8_t **record);

/* LUN information replies: the same with 128-byte records. */
TIDECORE_API uint32_t decod_getBufferCountLunInfo(const void *buffer, uint32_t bufferSize,
                                                  uint32_t *count);
TIDECORE_API uint32_t decod_locateBufferLunInfo(const void *buffer, uint32_t bufferSize,
                                                uint32_t index, const uint8_t **record);

/* The association reply (its data size bounds the walk), as
 * decod_getBufferCountAssnInfo reads it: a u32 entry count at byte 64 and
 * 24-byte entries from byte 68, each a u16 object id, a u16 item count, 4
 * further bytes and one 16-byte item that begins with its u16 id; an object
 * with several items has an entry for each. *ITEM points at the item
 * SECONDID of an entry of object FIRSTID (whose item count is not 0); 0x100
 * "not found" when there is none, 0x402 for a null argument. */
TIDECORE_API uint32_t decod_locateBufferAssnPrecise(const void *buffer, const uint8_t **item,
                                                    uint16_t firstId, uint16_t secondId);

/* The hours a battery holds the cache: its capacity word (u16 at battery
 * byte 40) x 72 / a divisor chosen by the controller model word (u16 at
 * controller byte 304; its low byte the revision), the cache memory size
 * (u32 at memory byte 260) and speed (u16 at memory byte 254). 0 for a null
 * record. */
TIDECORE_API uint32_t decod_getNumberBatteryHoldTime(const uint8_t *battery, const uint8_t *controller,
                                                     const uint8_t *memory);

/* "N hour" (below 2) or "N hours" of decod_getNumberBatteryHoldTime. TEXT
 * holds 20. Returns the length. */
TIDECORE_API int decod_getStringBatteryHoldTime(char *text, const uint8_t *battery,
                                                const uint8_t *controller, const uint8_t *memory);

/* Battery byte 47: 0x11 "1-Cell", 4 "4-Cell", 2 "2-Cell", else "Unknown".
 * Returns the length. */
TIDECORE_API int decod_getStringBatteryCellType(char *text, const uint8_t *battery);

/* A UPS factory date (day bits 0-4, month bits 5-8, years after 2000 from
 * bit 9) as "Mon D, YYYY". A day of 0, a month of 0 or above 12, or a day
 * past the month's end (February has 29 days when the low two bits of the
 * year count are 0) give "N/A" and 0x2032 "invalid setting for date"; else 0.
 * TEXT holds 16. */
TIDECORE_API uint32_t decod_getStringUPSFactoryDate(char *text, uint16_t date);

/* "Disabled" for 0, else "N in days". TEXT holds 20. Returns the length. */
TIDECORE_API int decod_getStringUPSAutoReconditionSettings(char *text, uint32_t days);

/* The state of a UPS STATUS record into TEXT (holds 32): the low nibble of
 * byte 0 writes 1 "OK", 2 "Error" (and nothing more), 3 "re-calibration";
 * other states leave TEXT as it is; then the low two bits of byte 1 append
 * ", On AC" (0) or ", On Battery" (1). 0x402 for a null argument, else 0. */
TIDECORE_API uint32_t decod_getStringUPSOpStatus(char *text, const uint8_t *status);

TIDECORE_END_DECLS

#endif
