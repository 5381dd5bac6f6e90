/* Per-controller caches of the communication layer.
 *
 * The communication layer fills one FeatureBits and one FirmwareCapabilities
 * record for every controller when it discovers the subsystem, from the
 * controller information pages, and hands copies to the request checks, the
 * decoders and the array configuration engine. Every field that the library
 * reads has a name here; bytes the library never reads are reserved and stay
 * zero. All multi-byte fields are little-endian (host order). */
#ifndef TIDECORE_CONTROLLER_CACHES_H
#define TIDECORE_CONTROLLER_CACHES_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#pragma pack(push, 1)

/* Feature bits of one controller (256 bytes). */
typedef struct FeatureBits {
    /* 0: host-interface bits, tested by decod_isHostInterface(). The value
     * FEATURE_HOST_INTERFACE_NO_UNIQUE_ID together with fb_u8NoUniqueCmdId = 1
     * lets the chunked configuration read run without a unique command id. */
    uint32_t fb_u32HostInterface;
    uint8_t fb_au8Reserved4[28];
    /* 32: drive-interface bits, tested by decod_isDriveInterface(). */
    uint16_t fb_u16DriveInterface;
    uint8_t fb_au8Reserved34[30];
    /* 64: RAID level bits (FEATURE_RAID_...). */
    uint32_t fb_u32RaidLevels;
    /* 68: bit 0 (FEATURE_MIGRATION_RAID6): RAID 6 and RAID 60 migration. */
    uint8_t fb_u8Migration;
    uint8_t fb_au8Reserved69[3];
    /* 72: bit 0 (FEATURE_FLASH_BOTH_CTRL): the flash progress word reports both
     * controllers of a dual-controller subsystem. */
    uint8_t fb_u8FlashProgress;
    uint8_t fb_au8Reserved73[23];
    /* 96-97: supported stripe sizes, one bit per size (decod_isSupportedStripeSize):
     * 128 bit 3, 256 bit 4, 512 bit 5, 1024 bit 6, 2048 bit 7, 4096 bit 8,
     * 8192 bit 9. */
    uint16_t fb_u16StripeSizes;
    uint8_t fb_au8Reserved98[126];
    /* 224: 1 when the chunked configuration read needs no unique command id
     * (only together with fb_u32HostInterface = FEATURE_HOST_INTERFACE_NO_UNIQUE_ID). */
    uint8_t fb_u8NoUniqueCmdId;
    uint8_t fb_au8Reserved225[31];
} FeatureBits;

#define FEATURE_HOST_INTERFACE_NO_UNIQUE_ID 0x10000u
#define FEATURE_RAID_5_50_1E (1u << 3)
#define FEATURE_RAID_6 (1u << 4)
#define FEATURE_RAID_5P (1u << 6)
#define FEATURE_RAID_60 (1u << 20)
#define FEATURE_MIGRATION_RAID6 0x01u
#define FEATURE_FLASH_BOTH_CTRL 0x01u

/* Firmware capabilities (limits) of one controller (368 bytes). The first
 * eleven u16 words are also read as "limit k" = the u16 at byte 2k. */
typedef struct FirmwareCapabilities {
    uint16_t fc_u16Reserved0;
    /* 2: logical drive ids run from 0 to fc_u16MaxLogDrv - 1 (limit 1). */
    uint16_t fc_u16MaxLogDrv;
    /* 4: disk array ids run from 0 to fc_u16MaxDiskArray - 1. */
    uint16_t fc_u16MaxDiskArray;
    /* 6: most spare drives. */
    uint16_t fc_u16MaxSpare;
    /* 8, 10: first and last spare id. */
    uint16_t fc_u16FirstSpareId;
    uint16_t fc_u16LastSpareId;
    /* 12: most physical drives in one disk array (drive sequence numbers;
     * limit 6). */
    uint16_t fc_u16MaxPhyDrvPerArray;
    /* 14: most logical drives in one disk array, also the most free fragments
     * of an array kept (limit 7). */
    uint16_t fc_u16MaxLogDrvPerArray;
    /* 16: most axles of one logical drive (limit 8; a factor of the
     * configuration size). */
    uint16_t fc_u16MaxAxles;
    /* 18: most drives in one RAID 5 axle: above it RAID 5 becomes RAID 50
     * (limit 9). */
    uint16_t fc_u16MaxRaid5AxleDrives;
    /* 20: most drives in one RAID 6 axle: above it RAID 6 becomes RAID 60
     * (limit 10). */
    uint16_t fc_u16MaxRaid6AxleDrives;
    /* 22: most words of a disk array entry's u32 list (a factor of the
     * configuration size). */
    uint16_t fc_u16MaxArrayListWords;
    /* 24: most disk arrays one spare can be dedicated to. */
    uint16_t fc_u16MaxArraysPerSpare;
    uint8_t fc_au8Reserved26[4];
    /* 30: physical drive ids run from 0 to fc_u16MaxPhyDrv - 1. */
    uint16_t fc_u16MaxPhyDrv;
    uint8_t fc_au8Reserved32[169];
    /* 201: controllers of the subsystem. */
    uint8_t fc_u8NumControllers;
    /* 202: host interface ports of a controller. */
    uint8_t fc_u8NumHostPorts;
    uint8_t fc_u8Reserved203;
    /* 204: items of controller information and settings pages 5 and 7. */
    uint8_t fc_u8CtrlPageItems;
    uint8_t fc_au8Reserved205[163];
} FirmwareCapabilities;

#pragma pack(pop)

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(FeatureBits) == 256);
static_assert(offsetof(FeatureBits, fb_u32HostInterface) == 0);
static_assert(offsetof(FeatureBits, fb_u16DriveInterface) == 32);
static_assert(offsetof(FeatureBits, fb_u32RaidLevels) == 64);
static_assert(offsetof(FeatureBits, fb_u8Migration) == 68);
static_assert(offsetof(FeatureBits, fb_u8FlashProgress) == 72);
static_assert(offsetof(FeatureBits, fb_u16StripeSizes) == 96);
static_assert(offsetof(FeatureBits, fb_u8NoUniqueCmdId) == 224);
static_assert(sizeof(FirmwareCapabilities) == 368);
static_assert(offsetof(FirmwareCapabilities, fc_u16MaxLogDrv) == 2);
static_assert(offsetof(FirmwareCapabilities, fc_u16MaxDiskArray) == 4);
static_assert(offsetof(FirmwareCapabilities, fc_u16MaxSpare) == 6);
static_assert(offsetof(FirmwareCapabilities, fc_u16FirstSpareId) == 8);
static_assert(offsetof(FirmwareCapabilities, fc_u16LastSpareId) == 10);
static_assert(offsetof(FirmwareCapabilities, fc_u16MaxPhyDrvPerArray) == 12);
static_assert(offsetof(FirmwareCapabilities, fc_u16MaxLogDrvPerArray) == 14);
static_assert(offsetof(FirmwareCapabilities, fc_u16MaxAxles) == 16);
static_assert(offsetof(FirmwareCapabilities, fc_u16MaxRaid5AxleDrives) == 18);
static_assert(offsetof(FirmwareCapabilities, fc_u16MaxRaid6AxleDrives) == 20);
static_assert(offsetof(FirmwareCapabilities, fc_u16MaxArrayListWords) == 22);
static_assert(offsetof(FirmwareCapabilities, fc_u16MaxArraysPerSpare) == 24);
static_assert(offsetof(FirmwareCapabilities, fc_u16MaxPhyDrv) == 30);
static_assert(offsetof(FirmwareCapabilities, fc_u8NumControllers) == 201);
static_assert(offsetof(FirmwareCapabilities, fc_u8NumHostPorts) == 202);
static_assert(offsetof(FirmwareCapabilities, fc_u8CtrlPageItems) == 204);
#else
_Static_assert(sizeof(FeatureBits) == 256, "FeatureBits is 256 bytes");
_Static_assert(sizeof(FirmwareCapabilities) == 368, "FirmwareCapabilities is 368 bytes");
#endif

#endif
