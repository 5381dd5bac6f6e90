/* Common value decoders: texts for general values (not applicable, WWNs,
 * fixed-width names, dates and times, addresses, operational status, sizes,
 * revisions and small enumerations) and the parsers of such texts.
 *
 * Functions that write into DST return the number of characters written
 * (without the terminator), or a result code where they can fail; the caller
 * sizes DST (the longest text is named with each function). Enumerations
 * outside their table give "Unknown" unless a function names another text.
 * None of them allocates, logs or keeps state, except
 * decod_getStringSlavePort, which returns one module buffer. */
#ifndef TIDECORE_DECODE_COMMON_H
#define TIDECORE_DECODE_COMMON_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* "N/A". */
TIDECORE_API const char *decod_getStringNotApplicable(void);

/* "Not Supported". */
TIDECORE_API const char *decod_getStringNotSupported(void);

/* The 8 WWN bytes as "xxxx-xxxx-xxxx-xxxx" in lower-case hex (19 characters). */
TIDECORE_API int decod_getStringWWN(char *dst, const uint8_t *wwn);

/* The 8 WWN bytes as 16 lower-case hex digits. */
TIDECORE_API int decod_getStringWWN1(char *dst, const uint8_t *wwn);

/* Copies LENGTH bytes of ALIAS and terminates them (DST holds LENGTH + 1). */
TIDECORE_API int decod_getStringAlias(char *dst, const uint8_t *alias, uint32_t length);

/* A fixed-width, blank-padded text field of WIDTH bytes made into a text:
 * leading and trailing blanks removed, cut at a NUL byte (DST holds WIDTH + 1).
 * Returns the text's length. */
TIDECORE_API int decod_getStringSATAFRUInfo(char *dst, const uint8_t *field, uint32_t width);

/* The same on the customer fields of widths 24, 16, 16, 16 and 8. */
TIDECORE_API int decod_getStringCustName(char *dst, const uint8_t *field);
TIDECORE_API int decod_getStringCustModel(char *dst, const uint8_t *field);
TIDECORE_API int decod_getStringCustPartNo(char *dst, const uint8_t *field);
TIDECORE_API int decod_getStringCustSerialNo(char *dst, const uint8_t *field);
TIDECORE_API int decod_getStringCustRev(char *dst, const uint8_t *field);

/* "Mon D, YYYY" with the month's short name ("Jan" ... "Dec"); a month outside
 * 1-12 gives "Month(M) D, YYYY"; month 0 with day 0 gives "N/A". DST holds 44
 * (the longest "Month(M) D, YYYY" of three ints). */
TIDECORE_API int decod_getStringDate(char *dst, int month, int day, int year);

/* Seconds since 1970 as "Mon D, YYYY hh:mm:ss" in UTC. When the value cannot
 * be broken down, DST gets "invalid time stamp (0x%x)" of its low 32 bits and
 * the result is 0x2033 "invalid setting for time"; else 0. DST holds 48. */
TIDECORE_API uint32_t decod_getStringTime(char *dst, uint64_t seconds);

/* The same in the host's local time. */
TIDECORE_API uint32_t decod_getStringLocalTime(char *dst, uint64_t seconds);

/* "H hr M min S sec", each part only when not zero; 0 gives "0 sec". DST holds 32. */
TIDECORE_API int decod_getStringTimePeriod(char *dst, uint32_t seconds);

/* "H:MM:SS" (hours not bounded). DST holds 16. */
TIDECORE_API int decod_getStringTimePeriod2(char *dst, uint32_t seconds);

/* The text of an operational status code; "Unknown" for a code not in the table. */
TIDECORE_API const char *decod_getStringOpStatus(uint16_t code);

/* 0 "None", 1 "View", 2 "Maintenance", 3 "Power", 4 "Super". */
TIDECORE_API const char *decod_getStringUserPrivilege(uint32_t code);

/* 0 "Error", 1 "Started", 2 "Stopped"; other codes "Error". */
TIDECORE_API const char *decod_getStringDaemonStatus(uint32_t code);

/* 0 "None", 1 "Automatic", 2 "Manual". */
TIDECORE_API const char *decod_getStringDaemonStartupType(uint32_t code);

/* Texts of the import checks, 0 to 5. */
TIDECORE_API const char *decod_getStringImportError(uint32_t code);

/* 1 "User Database", 2 "Event Customization". */
TIDECORE_API const char *decod_getStringImportType(uint32_t code);

/* "Enabled" / "Disabled" (0). */
TIDECORE_API const char *decod_getStringFeatureEnable(uint32_t flag);

/* "Yes" / "No" (0). */
TIDECORE_API const char *decod_getStringFeatureSupport(uint32_t flag);

/* "On" / "Off" (0). */
TIDECORE_API const char *decod_getStringFeatureOn(uint32_t flag);

/* Always "unsupported". */
TIDECORE_API int decod_getStringSubsysInterConnectType(char *dst);

/* 0 "TBT", 1 "USB"; other codes leave DST unchanged and return 0. */
TIDECORE_API int decod_getStringSubsysInterface(char *dst, uint32_t code);

/* An address of 16 bytes as dotted decimal: type 4 bytes 0-3, type 6 bytes
 * 12-15. Returns 0, or 0x180 "invalid IP address type". DST holds 16. */
TIDECORE_API uint32_t decod_getStringIPAddress(char *dst, uint32_t type, const uint8_t *address);

/* Six bytes as "XX:XX:XX:XX:XX:XX". */
TIDECORE_API int decod_getStringMACAddress(char *dst, const uint8_t *mac);

/* Parses a dotted IPv4 address into 4 bytes. Type other than 4: 0x109 "not
 * implemented"; a text that is not four numbers 0-255 between three dots
 * (7 to 15 characters): 0x2031 "invalid IP address"; all zero: 0x181 (the
 * bytes are written all the same). */
TIDECORE_API uint32_t decod_retrieveIPAddress(const char *text, uint32_t type, uint8_t *address);

/* decod_retrieveIPAddress without keeping the result. */
TIDECORE_API uint32_t decod_validateIPAddress(const char *text, uint32_t type);

/* Parses six hex numbers 0-255 between five colons (17 to 31 characters) into
 * 6 bytes; 0x2013 "invalid setting parameters" otherwise, 0x181 for all zero. */
TIDECORE_API uint32_t decod_retrieveMACAddress(const char *text, uint8_t *mac);

/* Parses "yyyy/mm/dd" (years 1970 to 2037) into year - 1900, month - 1 and
 * day; 0x2032 "invalid setting for date" otherwise. */
TIDECORE_API uint32_t decod_retrieveDate(const char *text, int *year, int *month, int *day);

/* Parses "hh:mm:ss" (00:00:00 to 23:59:59); 0x2033 "invalid setting for time"
 * otherwise. */
TIDECORE_API uint32_t decod_retrieveTime(const char *text, int *hour, int *minute, int *second);

/* A byte count as a short text with 1024-based units, hundredths rounded half
 * up: "0Byte", "1Byte", "512Bytes", "1.50KB", "3.05GB", "1024MB". DST holds 32. */
TIDECORE_API int decod_getStringSize(char *dst, uint64_t bytes);

/* The same with 1000-based units (a rounding up to 1000 moves to the next unit). */
TIDECORE_API int decod_getStringSize1000Based(char *dst, uint64_t bytes);

/* As decod_getStringSize, but from MB up the hundredths are truncated, so the
 * text never overstates the size. */
TIDECORE_API int decod_getStringSizeMax(char *dst, uint64_t bytes);

/* Parses a size text ("1.5GB", "12 MB", "100B"; K, M, G, T = 2^10 ... 2^40)
 * into bytes. 0x409 "invalid size. Input the correct format" for a text that
 * is not such a size or whose value does not fit 64 bits. */
TIDECORE_API uint32_t decod_getSize(const char *text, uint64_t *bytes);

/* The same with K, M, G, T = 10^3 ... 10^12. */
TIDECORE_API uint32_t decod_getSize1000Based(const char *text, uint64_t *bytes);

/* "A.BB.CCCC.DD". DST holds 44 (four 32-bit values
 * of ten digits). */
TIDECORE_API int decod_getStringFwRevision(char *dst, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

/* "A.BB.DD.CCCC" (the last two swapped). DST holds 44 (four 32-bit values
 * of ten digits). */
TIDECORE_API int decod_getStringFwRevisionNewFormat(char *dst, uint32_t a, uint32_t b, uint32_t c,
                                                    uint32_t d);

/* "A.BB.CC.DDDD". DST holds 44 (four 32-bit values
 * of ten digits). */
TIDECORE_API int decod_getStringSwRevision(char *dst, uint32_t a, uint32_t b, uint32_t c, uint32_t d);

/* 0 "none", 1 "Port1" ... 4 "Port4"; other codes "none". */
TIDECORE_API const char *decod_getStringFeaturePort(uint32_t code);

/* The ports of a bit set (bits 0-3) as "Port1,Port3"; "none" for 0 and for
 * values above 31. The text lies in one module buffer: callers serialise. */
TIDECORE_API const char *decod_getStringSlavePort(uint32_t bits);

/* 0 "none", 1 "Trunk1", 2 "Trunk2", 4 "Trunk3", 8 "Trunk4"; null for other codes. */
TIDECORE_API const char *decod_getStringFeatureLag(uint32_t code);

/* Compares up to the shorter length ignoring case; on a tie the shorter text
 * is less. Returns -1, 0 or 1. */
TIDECORE_API int decod_stringCompareNoCase(const char *a, const char *b);

TIDECORE_END_DECLS

#endif
