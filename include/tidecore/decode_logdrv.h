/* Logical drive decoders: counting and locating the records of the logical
 * drive information (200 bytes each) and settings (112 bytes each) replies,
 * the operational status from the status word, policies, initialisation and
 * synchronisation state, RAID levels, sector sizes, serial numbers and names.
 *
 * Buffers are validated as every decoder does (null buffer 0x402, a buffer
 * shorter than 64 or than 64 + its data size 0x406, null output 0x402).
 *
 * The status word (u32 of the information record): bits 24-31 the state
 * (1 online, 2 critical, 4 degraded, other values offline); bits 8-15 the
 * running activity (1 rebuild, 4 initialisation, 5 redundancy check,
 * 6 synchronisation, 8 migration, 10 partial synchronisation); bit 16
 * initialised; bit 17 PFA on a member; bit 18 synchronised; bit 19 missing
 * watermark; bit 20 transport ready.
 *
 * The policy word (u32): bit 0 write back (clear: write through); bit 1 read
 * ahead; bit 2 no read cache; bit 4 the write policy in effect. */
#ifndef TIDECORE_DECODE_LOGDRV_H
#define TIDECORE_DECODE_LOGDRV_H

#include <stdint.h>

#include "tidecore/controller_caches.h"
#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#define LOGDRV_INFO_RECORD_SIZE 200u
#define LOGDRV_SETTINGS_RECORD_SIZE 112u
#define LOGDRV_INFO_SERIAL_OFFSET 84u
#define LOGDRV_SERIAL_SIZE 20u
#define LOGDRV_NAME_SIZE 32u

/* Status word bits. */
#define LOGDRV_STATUS_INITIALIZED (1u << 16)
#define LOGDRV_STATUS_PFA (1u << 17)
#define LOGDRV_STATUS_SYNCHRONIZED (1u << 18)
#define LOGDRV_STATUS_MISSING_WATERMARK (1u << 19)
#define LOGDRV_STATUS_TRANSPORT_READY (1u << 20)

/* Policy word bits. */
#define LOGDRV_POLICY_WRITE_BACK (1u << 0)
#define LOGDRV_POLICY_READ_AHEAD (1u << 1)
#define LOGDRV_POLICY_NO_CACHE (1u << 2)
#define LOGDRV_POLICY_CURRENT_WRITE_BACK (1u << 4)

/* Number of 200-byte records: data size / 200. */
TIDECORE_API uint32_t decod_getBufferCountLogDrvInfo(const void *buffer, uint32_t bufferSize,
                                                     uint32_t *count);

/* The first whole record whose logical drive id is at least ID; 0x4030
 * "logical drive not found" when none (also for an empty reply). */
TIDECORE_API uint32_t decod_locateBufferLogDrvInfo(const void *buffer, uint32_t bufferSize,
                                                   uint16_t id, const uint8_t **record);

/* The same over the 112-byte settings records; 0x100 "not found" when none. */
TIDECORE_API uint32_t decod_locateBufferLogDrvSettings(const void *buffer, uint32_t bufferSize,
                                                       uint16_t id, const uint8_t **record);

/* The three-slot status list of a status word: slot 0 "OK", "Critical",
 * "Degraded" or "Offline" by the state; slot 1 the running activity
 * ("Rebuilding", "Initializing", "Redundancy Checking", "Synchronizing",
 * "Migration Running", "Partial Synchoing"); slot 2 "Transport Ready", else
 * "Missing Watermark", else "PFA". Empty slots are DECOD_NO_STATUS; *SLOTCOUNT
 * becomes 3. Returns 0, or 0x402 for a null output. */
TIDECORE_API uint32_t decod_getLogDrvOpStatus(uint32_t status, uint16_t *slots,
                                              uint32_t *slotCount);

/* One status text of the list: "Transport Ready" when set; for an OK drive
 * the activity, else slot 2, else "OK"; otherwise "Rebuilding" for a degraded
 * or critical drive being rebuilt, else slot 0. Returns its length; DST holds 32. */
TIDECORE_API int decod_getStringLogDrvOpStatus(char *dst, uint32_t status);

/* The list's non-empty slots as texts joined by ", "; returns the length.
 * DST holds 96. */
TIDECORE_API int decod_getStringLogDrvOpStatusEx(char *dst, uint32_t status);

/* The long name of a RAID level code ("RAID5", "JBOD", "RAID1E"); a code not
 * in the table gives "Unknown". */
TIDECORE_API const char *decod_getStringRAIDLevel(uint32_t level);

/* The code of a RAID level's short name ("0", "1", "3", "5", "6", "JBOD",
 * "JBOD_INT", "10", "50", "51", "55", "1E", "60", "5p"; any case). Long names
 * and "All" give 0x402, as does a null argument. */
TIDECORE_API uint32_t decod_getRAIDLevel(const char *text, uint16_t *level);

/* "WriteThru" or "WriteBack" by bit 0. */
TIDECORE_API const char *decod_getStringLogDrvWritePolicy(uint32_t policy);

/* "WriteThru" or "WriteBack" by bit 4 (the policy in effect). */
TIDECORE_API const char *decod_getStringLogDrvCurrentWritePolicy(uint32_t policy);

/* "WriteThru" clears bit 0, "WriteBack" sets it (any case); 0x8017 "invalid
 * write policy" otherwise, with *POLICY unchanged; 0x402 for a null argument. */
TIDECORE_API uint32_t decod_getLogDrvWritePolicy(const char *text, uint32_t *policy);

/* "NoCache" (bit 2), else "ReadAhead" (bit 1), else "ReadCache". */
TIDECORE_API const char *decod_getStringLogDrvReadPolicy(uint32_t policy);

/* "NoCache" sets bit 2 (bit 1 kept); "ReadCache" clears bits 1 and 2;
 * "ReadAhead" clears bit 2 and sets bit 1 (any case); 0x8018 "invalid read
 * policy" otherwise, with *POLICY unchanged; 0x402 for a null argument. */
TIDECORE_API uint32_t decod_getLogDrvReadPolicy(const char *text, uint32_t *policy);

/* "NoCache/WThru" with bit 2, else "RCache/WThru", "RCache/WBack",
 * "RAhead/WThru" or "RAhead/WBack" by bits 1 and 0. */
TIDECORE_API const char *decod_getStringLogDrvCachePolicy(uint32_t policy);

/* "Yes" / "No" by bit 16, and 1 / 0. */
TIDECORE_API const char *decod_getStringLogDrvInitStatus(uint32_t status);
TIDECORE_API int decod_isLogDrvInitialized(uint32_t status);

/* "Yes" / "No" by bit 18, and 1 / 0. */
TIDECORE_API const char *decod_getStringLogDrvSyncStatus(uint32_t status);
TIDECORE_API int decod_isLogDrvSynchronized(uint32_t status);

/* 1 when the activity is initialisation (4), resp. rebuild (1). */
TIDECORE_API int decod_isLogDrvInitializing(uint32_t status);
TIDECORE_API int decod_isLogDrvRebuilding(uint32_t status);

/* 1 when the state is online (1), resp. critical (2); offline is every other
 * state, a degraded drive (4) included. */
TIDECORE_API int decod_isLogDrvOnline(uint32_t status);
TIDECORE_API int decod_isLogDrvCritical(uint32_t status);
TIDECORE_API int decod_isLogDrvOffline(uint32_t status);

/* 1 when RECORD's byte 8, byte 9 and u16 at byte 10 equal MAJOR, MINOR and
 * BUILD, else 0 (also for a null record). */
TIDECORE_API int decod_isSameFwVersion(uint8_t major, uint8_t minor, uint16_t build,
                                       const void *record);

/* 512 gives 1, 1024 2, 2048 3, 4096 4; other sizes 0x801A "invalid logical
 * drive sector size"; 0x402 for a null output. */
TIDECORE_API uint32_t decod_getLogDrvSectorSizeCode(uint32_t bytes, uint8_t *code);

/* Codes 0 and 1 give 512, 2 1024, 3 2048, 4 4096; codes above 4 0x801A;
 * 0x402 for a null output. */
TIDECORE_API uint32_t decod_getLogDrvSectorSize(uint32_t code, uint32_t *bytes);

/* The 20 serial bytes as 40 upper-case hex digits; DST holds 41. Returns 40. */
TIDECORE_API int decod_getStringLogDrvSerialNo(char *dst, const uint8_t *serial);

/* The 32 bytes of the name field copied and terminated after them; DST holds
 * 33. Returns the length of the text (up to its first NUL byte). */
TIDECORE_API int decod_getStringLogDrvUserName(char *dst, const uint8_t *name);

/* 1 when the controller supports STRIPESIZE (128, 256, 512, 1024, 2048, 4096
 * or 8192; fb_u16StripeSizes), else 0; any other size and a null record give 0. */
TIDECORE_API int decod_isSupportedStripeSize(const FeatureBits *featureBits, uint32_t stripeSize);

/* 1 for the hybrid (multi-axle) RAID levels 0x10, 0x50, 0x51, 0x55, 0x60 and
 * 0xF5, else 0. */
TIDECORE_API int decod_isHybridRAIDLevel(uint32_t level);

TIDECORE_END_DECLS

#endif
