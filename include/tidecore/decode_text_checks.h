/* Text checks and converters of the settings calls (hexadecimal text to
 * bytes, user names, aliases), the SMTP authentication text, numbers with
 * thousands separators, the raw text of an event's specific data and the
 * RAID 6 texts. */
#ifndef TIDECORE_DECODE_TEXT_CHECKS_H
#define TIDECORE_DECODE_TEXT_CHECKS_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* Reads TEXTLENGTH hexadecimal characters of TEXT in groups of 8 (the last
 * may be shorter); each group is stored as 4 bytes, least significant first,
 * so BYTES holds 4 bytes for each started group. *LENGTH gets
 * (TEXTLENGTH + 1) / 2. A null TEXT or a length of 0 does nothing and gives
 * 0; a character other than 0-9, A-F, a-f (or a null output) gives 0x402
 * with nothing written. */
TIDECORE_API uint32_t decod_getBinaryFromString(uint8_t *bytes, uint16_t *length, const char *text,
                                                uint16_t textLength);

/* 0 for a user name of digits, letters and "_" (the empty text too); 0x200
 * "invalid username" otherwise and for null. */
TIDECORE_API uint32_t decod_validateStringUsername(const char *text);

/* 0 for an alias of digits, letters, "_" and blanks that does not begin with
 * a blank (the empty text too); 0x2034 "invalid character in alias"
 * otherwise and for null. */
TIDECORE_API uint32_t decod_validateStringAlias(const char *text);

/* Low byte 1 "Login", 2 "Plain", 3 "No"; any other "Yes". */
TIDECORE_API const char *decod_getStringSMTPAuthentication(uint32_t code);

/* VALUE in decimal with "," between groups of three digits ("1,234,567").
 * DST holds 32 (128 by the interface's promise). Returns the length. */
TIDECORE_API int decod_getStringStatsNumber(uint64_t value, char *dst);

/* The 32 event-specific bytes of an event record (its bytes 16 to 47) as
 * "%02X" each, with one blank after the 9th, 17th and 25th byte. 0x105 for a
 * null DST or EVENT, 0x107 "buffer is too small" when DSTSIZE is below 73,
 * else 0. */
TIDECORE_API uint32_t decod_getStrEventSpecificData(char *dst, uint32_t dstSize, const uint8_t *event);

/* Low byte 1 "narrow pace", else "wide pace (N)" of the low byte. DST holds
 * 16. Returns the length. */
TIDECORE_API int decod_getRAID6ParityPace(char *dst, uint32_t code);

/* Low byte 1 "P+Q", 2 or 3 "Q+Q", else "Unknown". Returns the length. */
TIDECORE_API int decod_getRAID6CodecScheme(char *dst, uint32_t code);

TIDECORE_END_DECLS

#endif
