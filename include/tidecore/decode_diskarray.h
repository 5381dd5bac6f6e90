/* Disk array decoders: the nested array configuration (array entries with
 * their physical drive entries and logical drive entries, each logical drive
 * with its axle records), the disk array information, settings and transition
 * drive replies, the disk array status, the RAID levels a controller offers
 * and the axle rules, free fragments and size conversions.
 *
 * Array configuration reply, after the 64-byte header (offsets from the first
 * byte of each entry, all little-endian):
 *  - disk array entry: a fixed part of 116 bytes (u16 parity cache reference
 *    at 32, u16 logical drive entries at 34, u16 physical drive entries at 36,
 *    u32 state flags at 44, u32 list words n at 48), then the u32 list of
 *    max(n, 1) words at 116, then the 76-byte drive entries, then the logical
 *    drive entries;
 *  - physical drive entry (76 bytes): u16 drive id at 0, u32 state word at
 *    24, u64 physical size at 28 and u64 configurable size at 36 (sectors);
 *  - logical drive entry: u16 id at 4, u8 RAID level at 12, u16 axles a at
 *    68, u16 members d at 72, axle records from 136; 208 bytes when a is below
 *    2, else 136 + 72 a, plus 48 (d - a) when d exceeds a;
 *  - axle record: u16 axle number, u16 member count m, 20 bytes, then m
 *    member entries of 48 bytes (u64 start at 4, u64 length at 12, sectors).
 * Every size is computed in 64 bits and every walk stops at the end of the
 * data (for the array entry functions: at ENTRYLENGTH, which the array walker
 * returns); an entry that does not fit is never returned.
 *
 * Sizes are in bytes (sectors x 512) unless named otherwise.
 *
 * The limits come from FirmwareCapabilities: "limit k" is the u16 at byte 2k
 * (limit 6 fc_u16MaxPhyDrvPerArray, 8 fc_u16MaxAxles, 9 fc_u16MaxRaid5AxleDrives,
 * 10 fc_u16MaxRaid6AxleDrives); the RAID level bits are fb_u32RaidLevels. */
#ifndef TIDECORE_DECODE_DISKARRAY_H
#define TIDECORE_DECODE_DISKARRAY_H

#include <stdint.h>

#include "tidecore/controller_caches.h"
#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* RAID level codes. */
#define RAID_LEVEL_0 0u
#define RAID_LEVEL_1 1u
#define RAID_LEVEL_3 3u
#define RAID_LEVEL_5 5u
#define RAID_LEVEL_6 6u
#define RAID_LEVEL_JBOD 10u
#define RAID_LEVEL_JBOD_INTERNAL 11u
#define RAID_LEVEL_10 16u
#define RAID_LEVEL_50 80u
#define RAID_LEVEL_51 81u
#define RAID_LEVEL_55 85u
#define RAID_LEVEL_1E 95u
#define RAID_LEVEL_60 96u
#define RAID_LEVEL_5P 245u
#define RAID_LEVEL_ALL 0xFFFFu

/* Array configuration layout. */
#define DA_CFG_FIXED_SIZE 116u
#define DA_CFG_PD_ENTRY_SIZE 76u
#define DA_CFG_LD_ENTRY_MIN_SIZE 208u
#define DA_CFG_AXLES_OFFSET 136u
#define DA_CFG_AXLE_HEADER_SIZE 24u
#define DA_CFG_MEMBER_SIZE 48u

/* Array state flags (u32 at byte 44 of an array entry). */
#define DA_STATE_VALID (1u << 4)
#define DA_STATE_MISSING_PD (1u << 5)
#define DA_STATE_INCOMPLETE (1u << 6)
#define DA_STATE_TRANSITION (1u << 8)
#define DA_STATE_PDM (1u << 9)
#define DA_STATE_SPARE_CHECK (1u << 10)
#define DA_STATE_MISSING_WATERMARK (1u << 11)
#define DA_STATE_TRANSPORT_READY (1u << 12)
#define DA_STATE_MIGRATION (1u << 31)

/* Disk array information, settings and transition drive replies. */
#define DA_INFO_RECORD_SIZE 184u
#define DA_SETTINGS_RECORD_SIZE 112u
#define DA_TRANSITION_RECORD_SIZE 264u
#define DA_TRANSITION_RECORDS_OFFSET 72u /* from the buffer's start */
#define DA_TRANSITION_MIN_DATA_SIZE 272u

/* Room decod_getSupportedRAIDLevels needs in its output. */
#define DECOD_MAX_SUPPORTED_RAID_LEVELS 8u

/* Writes the RAID levels the controller offers for DRIVECOUNT drives into
 * LEVELS (room for DECOD_MAX_SUPPORTED_RAID_LEVELS codes) in the order
 * 0, 1, 1E (two drives) or 0, 5, 5p, 6, 60, 10, 50, 1E, and their number into
 * COUNT. Returns 0, or 0x402 for a null argument. */
TIDECORE_API uint32_t decod_getSupportedRAIDLevels(const FeatureBits *featureBits,
                                                   const FirmwareCapabilities *capabilities,
                                                   uint16_t driveCount, uint32_t *levels,
                                                   uint32_t *count);

/* 1 when LEVEL is among the levels offered for DRIVECOUNT drives, else 0. */
TIDECORE_API int decod_isSupportedRAIDLevel(const FeatureBits *featureBits,
                                            const FirmwareCapabilities *capabilities,
                                            uint32_t level, uint16_t driveCount);

/* The level and axle count chosen automatically for DRIVECOUNT drives: RAID 50
 * when RAID 5 is offered and the drives exceed one RAID 5 axle, else RAID 0,
 * 1 or 5 (0 or 1 without RAID 5). 0x8001 "reach the max number of physical
 * drives per disk array" for no drives, more than limit 6, or RAID 50 needed
 * on a controller that names no RAID 5 axle size; 0x402 for a null argument. */
TIDECORE_API uint32_t decod_getAutoRaidLevelAndAxle(const FeatureBits *featureBits,
                                                    const FirmwareCapabilities *capabilities,
                                                    uint16_t driveCount, uint8_t *level,
                                                    uint16_t *axles);

/* The default axle count of LEVEL for DRIVECOUNT drives (2 for RAID 10 and 51,
 * a count by drive number for RAID 50 and 60, else 1). 0x8016 "invalid number of axles"
 * when the formula would divide by a zero limit 9; 0x402 for a null argument. */
TIDECORE_API uint32_t decod_getAutoAxle(const FeatureBits *featureBits,
                                        const FirmwareCapabilities *capabilities,
                                        uint16_t driveCount, uint32_t level, uint16_t *axles);

/* 1 when AXLES is a valid axle count for LEVEL over DRIVECOUNT drives, else 0. */
TIDECORE_API int decod_isValidAxle(const FeatureBits *featureBits,
                                   const FirmwareCapabilities *capabilities, uint32_t level,
                                   uint16_t axles, uint16_t driveCount);

/* 1 for the levels that take a RAID 5/6 parity algorithm (5, 6, 50, 55, 60,
 * 5p), else 0. */
TIDECORE_API int decod_isR5and6AlgorithmApplicable(uint32_t level);

/* 0 for the parity algorithm codes 0 to 4, else 0x801C "invalid RAID5 algorithm". */
TIDECORE_API uint32_t decod_validateR5Algorithm(uint32_t code);

/* The smallest axle count of LEVEL for DRIVECOUNT drives: 2 for RAID 10 and
 * 51; for RAID 50 and 60 2 below 33 drives, else by drive count and limits
 * 8, 9 (RAID 50) or 10 (RAID 60); 1 for every other level. 0 when the formula
 * needs a limit of 0 (no axle count is valid then) or CAPABILITIES is null. */
TIDECORE_API uint16_t decod_getMinimumAxle(const FirmwareCapabilities *capabilities,
                                           uint16_t driveCount, uint32_t level);

/* The short names of the levels offered for DRIVECOUNT drives joined by one
 * blank ("0 1 1E"), or "All" when 8 or more levels are offered. When MODELNAME
 * is contained in the text "Veltrix5 Z12" (an empty or null name always is),
 * "1E" is left out unless it is the first level. Returns the length; DST holds
 * 40. A null feature or capability record writes "" and returns 0. */
TIDECORE_API int decod_getStringSupportedRAIDLevels(const FeatureBits *featureBits,
                                                    const FirmwareCapabilities *capabilities,
                                                    char *dst, uint16_t driveCount,
                                                    const char *modelName);

/* 1 "left symmetric", 2 "right symmetric", 3 "left asymmetric", 0 and 4
 * "right asymmetric", other codes "unknown". */
TIDECORE_API const char *decod_getStringR5Algorithm(uint32_t code);

/* ---- Walking the array configuration ---- */

/* Number of complete array entries in the reply; 0x402 for a null COUNT. */
TIDECORE_API uint32_t decod_getBufferCountDiskArrayCfg(const void *buffer, uint32_t bufferSize,
                                                       uint32_t *count);

/* The first complete array entry that begins after PREVIOUSOFFSET (an offset
 * from the start of BUFFER; 0 for the first entry), and its whole length.
 * The next call passes the entry's own offset (*ENTRY - BUFFER). 0x100 when
 * none; the walk ends at the first entry that does not fit the data. */
TIDECORE_API uint32_t decod_locateBufferNextDiskArrayCfg(const void *buffer, uint32_t bufferSize,
                                                         uint32_t previousOffset,
                                                         const uint8_t **entry,
                                                         uint32_t *entryLength);

/* The next physical drive entry after PREVIOUSOFFSET (from the array entry's
 * start; 0 for the first) among the entry's drive count that ends within
 * ENTRYLENGTH; 0x100 when none. */
TIDECORE_API uint32_t decod_locateBufferNextPhyDrvInDiskArray(const void *entry,
                                                              uint32_t entryLength,
                                                              uint32_t previousOffset,
                                                              const uint8_t **driveEntry);

/* The next logical drive entry after PREVIOUSOFFSET (from the array entry's
 * start; 0 for the first), stepping by each entry's own size, among the
 * entry's logical drive count and within ENTRYLENGTH; 0x100 when none. */
TIDECORE_API uint32_t decod_locateBufferNextLogDrvInDiskArray(const void *entry,
                                                              uint32_t entryLength,
                                                              uint32_t previousOffset,
                                                              const uint8_t **ldEntry);

/* The logical drive entry of id LDID; 0x100 when none. */
TIDECORE_API uint32_t decod_locateBufferLogDrvInDaPrecise(const void *entry,
                                                          uint32_t entryLength, uint16_t ldId,
                                                          const uint8_t **ldEntry);

/* The axle record of AXLEINDEX in a logical drive entry; 0x100 when the index
 * is not below the axle count; 0x8019 "invalid logical drive configuration"
 * when an axle record on the way does not carry its own position as its
 * number, or runs past the logical drive entry's size. */
TIDECORE_API uint32_t decod_locateBufferAxleInLogDrv(const void *ldEntry, uint16_t axleIndex,
                                                     const uint8_t **axle);

/* Writes the member drive ids in entry order, at most CAPACITY of them, into
 * IDS and returns how many were written. */
TIDECORE_API uint32_t decod_getDiskArrayPhyDrvIds(const void *entry, uint32_t entryLength,
                                                  uint16_t *ids, uint32_t capacity);

/* ---- Disk array information, settings and transition drives ---- */

/* The first 184-byte information record whose array id is at least ID;
 * 0x4040 "disk array not found" when none (or the data is empty). */
TIDECORE_API uint32_t decod_locateBufferNextArrayInfo(const void *buffer, uint32_t bufferSize,
                                                      uint16_t id, const uint8_t **record);

/* The first settings record whose array id is at least ID; each record is 112
 * bytes, plus 4 x (k - 1) when its u16 k at byte 46 is not zero. 0x4040 when
 * none. */
TIDECORE_API uint32_t decod_locateBufferDiskArraySettings(const void *buffer,
                                                          uint32_t bufferSize, uint16_t id,
                                                          const uint8_t **record);

/* The array ids of an information reply in order, at most CAPACITY of them,
 * and their number in *COUNT (0 for a bad buffer). Returns 0, or 0x402 for a
 * null COUNT. */
TIDECORE_API uint32_t decod_getBufferCountArrayIDs(const void *buffer, uint32_t bufferSize,
                                                   uint32_t *count, uint16_t *ids,
                                                   uint32_t capacity);

/* The u32 transition drive count at byte 64 (*COUNT is set to 0 first). 0x406
 * when the buffer is null or fails the buffer checks, or its data size is
 * below 272; 0x402 for a null COUNT. */
TIDECORE_API uint32_t decod_getDANumOfTransitionPD(const void *buffer, uint32_t bufferSize,
                                                   uint32_t *count);

/* Transition drive record INDEX (from 0) at byte 72 + 264 x INDEX. 0x100 when
 * the buffer is null, its data is shorter than 272 bytes or INDEX is not below
 * the count; 0x406 when the buffer fails the buffer checks or the count's
 * records do not fit the data. */
TIDECORE_API uint32_t decod_locateDATransitionPD(const void *buffer, uint32_t bufferSize,
                                                 uint32_t index, const uint8_t **record);

/* ---- Disk array status ---- */

/* The parity cache information the disk array status compares with. */
#pragma pack(push, 1)
typedef struct ParityCacheInfo {
    uint32_t pci_u32Assigned; /* 0: 0 when no parity cache is assigned */
    uint32_t pci_u32Owner;    /* 4: the reference of the array owning the cache */
    uint32_t pci_u32Flags;    /* 8: bit 6 (PARITY_CACHE_REQUIRED): RAID 5p needs the cache */
} ParityCacheInfo;
#pragma pack(pop)
#define PARITY_CACHE_REQUIRED (1u << 6)

/* The array's three-slot status list (DECOD_STATUS_SLOTS, decode_controller.h):
 *  - without the valid flag: "Unknown";
 *  - incomplete: "Incomplete", with "Missing PD" or else "Missing Watermark"
 *    in slot 2;
 *  - transport ready: "Transport Ready";
 *  - else from the drives: "OK" with no failed member, "Offline" when every
 *    drive failed, else "Degraded"; slot 1 the running activity (migration,
 *    transition, PDM, spare check, else rebuild when a drive is being
 *    rebuilt); slot 2 "PFA" when a drive predicts failure;
 *  - an OK array with a RAID 5p logical drive whose parity cache is required
 *    but missing or owned by another array (PARITYCACHE given): "Degraded",
 *    "No Parity Cache".
 * Returns 0; 0x402 for a null argument (PARITYCACHE may be null); 0x406 when
 * ENTRYLENGTH does not hold the fixed part. */
TIDECORE_API uint32_t decod_getDiskArrayOpStatus(const void *entry, uint32_t entryLength,
                                                 uint16_t *slots, uint32_t *slotCount,
                                                 const ParityCacheInfo *parityCache);

/* Slot 1's text when slot 0 is OK and slot 1 is set, else slot 0's text
 * ("Unknown" for an entry that fails). Returns the length; DST holds 32. */
TIDECORE_API int decod_getStringDiskArrayOpStatus(char *dst, const void *entry,
                                                  uint32_t entryLength,
                                                  const ParityCacheInfo *parityCache);

/* The non-empty slots as texts joined by ", "; DST unchanged (0 returned) for
 * an entry that fails. DST holds 96. */
TIDECORE_API int decod_getStringDiskArrayOpStatusEx(char *dst, const void *entry,
                                                    uint32_t entryLength,
                                                    const ParityCacheInfo *parityCache);

/* Slot 2's text ("Unknown" when empty); returns the length. DST holds 32. */
TIDECORE_API int decod_getStringDiskArrayIncompleteArrayStatus(char *dst, const void *entry,
                                                               uint32_t entryLength);

/* 1 when bit 18 (PDM), resp. bit 16 (media patrol), of WORD is set. */
TIDECORE_API int decod_isDiskArrayPDMEnabled(uint32_t word);
TIDECORE_API int decod_isDiskArrayMPEnabled(uint32_t word);

/* ---- Sizes ---- */

/* Sum of the drives' physical sizes. 0x402 for a null argument, 0x406 when
 * ENTRYLENGTH does not hold the fixed part (as for every size function). */
TIDECORE_API uint32_t decod_getDiskArrayPhysicalSize(const void *entry, uint32_t entryLength,
                                                     uint64_t *bytes);

/* Smallest configurable size among the drives; 2^64 - 512 without drives. */
TIDECORE_API uint32_t decod_getPartitionConfigurableSize(const void *entry, uint32_t entryLength,
                                                         uint64_t *bytes);

/* Drive count x the partition configurable size (0 without drives). */
TIDECORE_API uint32_t decod_getDiskArrayConfigurableSize(const void *entry, uint32_t entryLength,
                                                         uint64_t *bytes);

/* Largest configurable size among the drives (0 without drives). */
TIDECORE_API uint32_t decod_getPartitionMaxConfigurableSize(const void *entry,
                                                            uint32_t entryLength,
                                                            uint64_t *bytes);

/* Free extents of the per-drive partition, ascending by start, in bytes. At
 * most min(limit 7, DECOD_MAX_FRAGMENTS) are kept (always at least the first). */
#define DECOD_MAX_FRAGMENTS 256u
#pragma pack(push, 1)
typedef struct DiskArrayFragment {
    uint64_t daf_u64Start;
    uint64_t daf_u64Length;
} DiskArrayFragment;
typedef struct DiskArrayFragmentList {
    uint32_t dfl_u32Count;     /* 0 */
    uint32_t dfl_u32Reserved;  /* 4 */
    DiskArrayFragment dfl_aFragments[DECOD_MAX_FRAGMENTS]; /* 8 */
} DiskArrayFragmentList;
#pragma pack(pop)

/* The free fragments: the whole partition {0, partition configurable size}
 * less every logical drive's extent (its first member's start and length).
 * 0x406 when a logical drive's extent lies in no free fragment (overlapping
 * or out of the partition), 0x402 for a null argument. */
TIDECORE_API uint32_t decod_getDiskArrayFreeFragments(const FeatureBits *featureBits,
                                                      const FirmwareCapabilities *capabilities,
                                                      const void *entry, uint32_t entryLength,
                                                      DiskArrayFragmentList *list);

/* Drive count x the sum of the fragment lengths. */
TIDECORE_API uint32_t decod_getDiskArrayAvailableSize(const FeatureBits *featureBits,
                                                      const FirmwareCapabilities *capabilities,
                                                      const void *entry, uint32_t entryLength,
                                                      uint64_t *bytes);

/* Drive count x the longest fragment. */
TIDECORE_API uint32_t decod_getDiskArrayMaxSupportedSize(const FeatureBits *featureBits,
                                                         const FirmwareCapabilities *capabilities,
                                                         const void *entry,
                                                         uint32_t entryLength, uint64_t *bytes);

/* Drive DRIVEID's configurable size less every logical drive's per-drive
 * length (0 when they exceed it); 0x100 when the drive is not a member. */
TIDECORE_API uint32_t decod_getDiskArrayPhyDrvFreeSize(const void *entry, uint32_t entryLength,
                                                       uint16_t driveId, uint64_t *bytes);

/* Removes the extent of LENGTHSECTORS sectors from STARTSECTORS from the
 * fragment list: the first fragment holding it is removed, cut at its start
 * or end, or split (the tail kept when at least 4 MiB long and the list holds
 * fewer than limit 7 entries); a piece left shorter than 4 MiB is dropped.
 * 0x406 when no fragment holds the extent, 0x402 for a null argument. */
TIDECORE_API uint32_t decod_breakFragments(const FeatureBits *featureBits,
                                           const FirmwareCapabilities *capabilities,
                                           DiskArrayFragmentList *list, uint64_t startSectors,
                                           uint64_t lengthSectors);

/* Removes fragment INDEX and moves the later ones down; 0x10A "index is out
 * of range" when INDEX is not below the count, 0x402 for a null list. */
TIDECORE_API uint32_t decod_removeFragment(DiskArrayFragmentList *list, uint32_t index);

/* ---- Size conversions ----
 * In whatever unit the caller uses for sizes and STRIPE. A level whose drive
 * count is at or below its parity (RAID 5 with 1 drive, RAID 50 with no more
 * drives than axles, ...) and an unknown level give 0; a STRIPE of 0 means no
 * rounding; results beyond 64 bits saturate. */

/* The logical size held by PARTITION on each of DRIVES drives, the partition
 * first rounded down to a multiple of 2 x STRIPE. */
TIDECORE_API uint64_t decod_convertPartitionSizeToLogSize(uint64_t partition, uint16_t drives,
                                                          uint32_t level, uint16_t axles,
                                                          uint64_t stripe);

/* The same of PHYSICAL / DRIVES (0 without drives). */
TIDECORE_API uint64_t decod_convertPhySizeToLogSize(uint64_t physical, uint16_t drives,
                                                    uint32_t level, uint16_t axles,
                                                    uint64_t stripe);

/* The per-drive size that holds LOGICAL, unrounded: a size smaller than its
 * divisor needs 1, a LOGICAL of 0 needs 0. *DATADRIVES (may be null) gets the
 * drives that hold data: n, n - 1 (5, 5p), n - 2 (6), n - axles (50),
 * n / 2 (51), n - 2 x axles (60). */
TIDECORE_API uint64_t decod_logSizeToPartitionSizeNoRounding(uint64_t logical, uint16_t drives,
                                                             uint32_t level, uint16_t axles,
                                                             uint16_t *dataDrives);

/* The per-drive size rounded up to a multiple of 2 x STRIPE. */
TIDECORE_API uint64_t decod_convertLogSizeToPartitionSize(uint64_t logical, uint16_t drives,
                                                          uint32_t level, uint16_t axles,
                                                          uint64_t stripe);

/* DRIVES x the rounded per-drive size. */
TIDECORE_API uint64_t decod_convertLogSizeToPhySize(uint64_t logical, uint16_t drives,
                                                    uint32_t level, uint16_t axles,
                                                    uint64_t stripe);

TIDECORE_END_DECLS

#endif
