/* Disk array decoders: the RAID levels a controller offers and the axle rules.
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

TIDECORE_END_DECLS

#endif
