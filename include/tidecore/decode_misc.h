/* Remaining texts and small converters: drive visibility, power-on and
 * period texts, power saving, logical drive access and association states,
 * front-end interfaces, RAID support lists and parity counts, size bases,
 * firmware version comparison and two string utilities.
 *
 * Functions that write TEXT return its length unless they return a result
 * code; the caller sizes TEXT (the longest text is named). */
#ifndef TIDECORE_DECODE_MISC_H
#define TIDECORE_DECODE_MISC_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* The background-activity schedule walker bgaschd_locateNextSchedule under
 * the decoders' name: the same arguments and results. */
TIDECORE_API uint32_t decod_locateNextSchedule(const void *list, uint32_t listLength, uint32_t after,
                                               const uint8_t **record);

/* "Controller N" with N = INDEX + 1; 255 gives "All Controllers". TEXT holds 24. */
TIDECORE_API int decod_getStringPdVisibleToController(char *text, uint32_t index);

/* The power-on time of a drive RECORD (u32 seconds at byte 308): below an
 * hour "M minute" (under 120 seconds) or "M minutes"; else "H hour" (one
 * hour) or "H hours", then " M minute" or " M minutes" unless M is 0. TEXT
 * holds 48. */
TIDECORE_API int decod_getStringPowerOnTime(char *text, const uint8_t *record);

/* SECONDS as "S second(s)", "M minute(s) S second(s)" (seconds left out when
 * 0) or, from an hour, "H hour(s) M minute(s) S second(s)" always in full;
 * the singular for 0 and 1 ("hour" only for 1). TEXT holds 64. */
TIDECORE_API int decod_getStringSecondTime(char *text, uint32_t seconds);

/* 0 "Full Power", 1 "Park Head", 2 "Low Rotation", above "Spin Down". */
TIDECORE_API const char *decod_getStringPowerSavingMode(uint32_t mode);

/* 0 "Disabled", 1 "Idle", 2 "Standby", 3 "Stop", else "Unknown" into TEXT
 * (holds 16). 0x402 for a null TEXT, else 0. */
TIDECORE_API uint32_t decod_getStringPowerSavingLevel(char *text, uint32_t level);

/* MINUTES as "Never" (0), "M minute(s)", "H hour(s)" or "H hour(s) M
 * minute(s)"; above 1499 minutes "Invalid" and 0x2013 "invalid setting
 * parameters". TEXT holds 32. 0x402 for a null TEXT, else 0. */
TIDECORE_API uint32_t decod_getStringPowerSavingTime(char *text, uint32_t minutes);

/* The target port group access states: 0 "Active/Optimized", 1
 * "Active/Non-optimized", 2 "Standby", 3 "Unavailable"; above 3 "N/A". */
TIDECORE_API const char *decod_getStringLogDrvALUAAccessState(uint32_t state);

/* 0 "Normal", 1 "WriteOnly", 2 "ReadOnly", 3 "No Readable/Writeable", 4
 * "Invisible", else "". */
TIDECORE_API const char *decod_getStringLogDrvAccessState(uint32_t state);

/* The association roles of BITS joined by ", ": "Source of clone" (bit 0),
 * "Destination of clone" (1), "Source of snapshot" (2), "Destination of
 * snapshot" (3); none gives "". TEXT holds 96. */
TIDECORE_API int decod_getStringLogdrvAssnState(char *text, uint32_t bits);

/* The first set of bit 0 "Clone active", 1 "Clone completed", 2 "Clone
 * failed", 3 "Clone stopped"; none "N/A". */
TIDECORE_API const char *decod_getStringLogdrvStorageServiceStatus(uint32_t bits);

/* 0 "Ok", 1 "Disjoint, missing source", 2 "Disjoint, missing destination",
 * 3 "Incoherent, missing destination info in source", 4 "Incoherent,
 * missing source info in destination", else "". */
TIDECORE_API const char *decod_getStringAssnHealth(uint32_t health);

/* 1 "clone", 2 "snapshot", else "". */
TIDECORE_API const char *decod_getStringAssnType(uint32_t type);

/* 1 "SCSI", 2 "iSCSI", 3 "Fibre Channel", 4 "PCI-E", 5 "SAS", else "". */
TIDECORE_API const char *decod_getFrontEndInterfaceType(uint32_t type);

/* Appends the RAID levels of the support BITS to TEXT, joined by ", ", in
 * the order RAID0 (bit 0), RAID1 (1), RAID1E (2), RAID5 (3), RAID6 (4), JBOD
 * (15), RAID10 (16), RAID50 (17), RAID51 (18), RAID55 (19), RAID60 (20),
 * RAID5p (6); no bit leaves TEXT unchanged. TEXT has room for its text and
 * 96 more. Returns the length of TEXT. */
TIDECORE_API int decod_getRAIDSupportLevel(char *text, uint32_t bits);

/* 1 when bit 6 (RAID5p) is set, else 0. */
TIDECORE_API int decod_isSupportRAID5p(uint32_t bits);

/* "quick" 1, "sync" 2, "quick sync" 3, "forcesynced" 4 (case ignored);
 * another (or null) name 0x402. */
TIDECORE_API uint32_t decod_getLogDrvInitType(const char *name, uint8_t *value);

/* Parity drives of an array: RAID0 0; RAID6 and RAID60 the axle count;
 * other levels 1. */
TIDECORE_API uint32_t decod_getNumberParityDrive(uint32_t level, uint32_t axles);

/* Dead drives an axle survives: RAID0 0; RAID6 and RAID60 2; other levels 1. */
TIDECORE_API uint32_t decod_getTolerableNumDeadDrivesPerAxle(uint32_t level);

/* The unit of a size: 2^40 from 2^40 bytes, 2^30 from 2^30, 2^20 from 2^20,
 * else 1024. */
TIDECORE_API uint64_t decod_getBaseSize(uint64_t bytes);

/* The same with 10^12, 10^9, 10^6 and 1000. */
TIDECORE_API uint64_t decod_getBaseSize1000Based(uint64_t bytes);

/* 1 when the firmware version of RECORD (bytes 14, 15, 16: major, minor,
 * build) is larger than MAJOR.MINOR.BUILD, comparing from the major down;
 * else 0, and the given version is copied into the record's three bytes
 * (the record then holds the larger of the two). 0 for a null RECORD. */
TIDECORE_API int decod_lsFwLargeThan(uint8_t *record, uint8_t major, uint8_t minor, uint8_t build);

/* A newly allocated copy of TEXT with every occurrence of OLD replaced by
 * NEW (a null NEW is the empty text); the caller frees it with free(). Null
 * for a null TEXT or OLD, an empty OLD or a failed allocation. */
TIDECORE_API char *decod_str_replace(const char *text, const char *old, const char *replacement);

/* The big-endian number of the first COUNT bytes (the last 8 of them count
 * when COUNT is larger); 0 for null. */
TIDECORE_API uint64_t decod_converByteToU64(const uint8_t *bytes, uint32_t count);

TIDECORE_END_DECLS

#endif
