/* Request checks: size a query or settings request to the caller's buffer
 * before anything is sent.
 *
 * Each check takes the caller's request record, the controller's cached
 * FeatureBits and FirmwareCapabilities where it needs limits, and the
 * caller's buffer length; it clamps the request in place, writes the transfer
 * length back and returns a result code. On failure the request and the
 * length stay as they were, except where a check says it writes the size
 * back. Checks hold no state, take no lock and never send anything; a null
 * pointer gives 0x402 "invalid parameter".
 *
 * Requests that are not an ObjectQueryRequest are passed as plain records;
 * each check names the byte offsets it reads (u16 and u32 fields are
 * little-endian). "All" is an id of 0xFFFFFFFF. Every transfer length counts
 * the 64-byte ResultBufferHeader. */
#ifndef TIDECORE_REQDATA_H
#define TIDECORE_REQDATA_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/controller_caches.h"
#include "tidecore/export.h"
#include "tidecore/result_buffer.h"

TIDECORE_BEGIN_DECLS

#define REQDATA_ID_ALL 0xFFFFFFFFu

#pragma pack(push, 1)

/* One logical drive of a disk array or logical drive creation request
 * (96 bytes). */
typedef struct LogDrvRequestEntry {
    uint16_t ldr_u16LogDrvId;     /* 0: LOGDRV_ID_AUTO lets the controller choose */
    uint8_t ldr_u8Automatic;      /* 2: 1 = RAID level and axles from the drive count */
    uint8_t ldr_u8RaidLevel;      /* 3: RAID level code (decode_diskarray.h) */
    uint16_t ldr_u16Axles;        /* 4: 0 = the default for the level */
    uint16_t ldr_u16DriveCount;   /* 6: drives the logical drive spans */
    uint64_t ldr_u64Size;         /* 8: size in 512-byte sectors */
    uint8_t ldr_u8UseMaxSize;     /* 16: 1 = take the free space of the array */
    uint8_t ldr_u8R5Algorithm;    /* 17: RAID 5/6 parity algorithm, 0 = the default (4) */
    uint16_t ldr_u16StripeSize;   /* 18: stripe size in 512-byte sectors */
    uint16_t ldr_u16SectorSize;   /* 20: sector size in bytes */
    uint16_t ldr_u16ReservedCount; /* 22 */
    uint8_t ldr_au8Name[32];      /* 24 */
    uint8_t ldr_au8Reserved56[40];
} LogDrvRequestEntry;

#define LOGDRV_ID_AUTO 0xFFFFu

/* Request of i2_addDiskArray: this 1096-byte head, then
 * daa_u16LogDrvCount LogDrvRequestEntry records. */
typedef struct DiskArrayAddRequest {
    uint8_t daa_u8AutoArrayId;     /* 0: 1 = the controller chooses the array id */
    uint8_t daa_u8MediaPatrol;     /* 1: 1 = media patrol enabled */
    uint8_t daa_u8Pdm;             /* 2: 1 = PDM enabled */
    uint8_t daa_u8Reserved3;
    uint16_t daa_u16ArrayId;       /* 4 */
    uint8_t daa_au8Reserved6[2];
    uint8_t daa_au8Text[32];       /* 8: the array's text fields */
    uint8_t daa_au8Reserved40[16];
    uint32_t daa_u32DriveCount;    /* 56 */
    uint8_t daa_au8Reserved60[4];
    uint32_t daa_au32DriveIds[256]; /* 64 */
    uint16_t daa_u16LogDrvCount;   /* 1088 */
    uint8_t daa_au8Reserved1090[6];
} DiskArrayAddRequest;

/* Request of i2_addLogDrv: this 16-byte head, then lda_u32Count
 * LogDrvRequestEntry records. */
typedef struct LogDrvAddRequest {
    uint32_t lda_u32ArrayId;       /* 0 */
    uint32_t lda_u32CommandParam;  /* 4: its low byte travels in the transfer commands */
    uint32_t lda_u32Count;         /* 8 */
    uint32_t lda_u32Reserved12;
} LogDrvAddRequest;

/* One spare of a spare creation list (72 bytes); the list is a u32 count and
 * a reserved u32, then the entries. */
typedef struct SpareAddEntry {
    uint16_t sae_u16SpareId;       /* 0: SPARE_ID_AUTO lets the controller choose */
    uint16_t sae_u16PhyDrvId;      /* 2 */
    uint8_t sae_u8Type;            /* 4: SPARE_TYPE_DEDICATED or SPARE_TYPE_GLOBAL */
    uint8_t sae_u8Reserved5;
    uint16_t sae_u16ArrayCount;    /* 6: disk arrays a dedicated spare serves */
    uint32_t sae_au32ArrayIds[16]; /* 8 */
} SpareAddEntry;

#define SPARE_ID_AUTO 0xFFFFu
#define SPARE_TYPE_DEDICATED 2u
#define SPARE_TYPE_GLOBAL 3u

/* Migration request: u32 at 4 the logical drive count n, u32 at 8 the added
 * drive count m; n MigrationLogDrvEntry records from byte 24 (at most 32),
 * m MigrationPhyDrvEntry records from byte 1048. */
typedef struct MigrationLogDrvEntry {
    uint16_t mle_u16LogDrvId;      /* 0 */
    uint16_t mle_u16RaidLevel;     /* 2: the new level; 0xFFFF with mle_u8KeepLevel */
    uint8_t mle_au8Reserved4[24];
    uint8_t mle_u8KeepLevel;       /* 28: 1 = keep the RAID level */
    uint8_t mle_au8Reserved29[3];
} MigrationLogDrvEntry;

typedef struct MigrationPhyDrvEntry {
    uint16_t mpe_u16PhyDrvId;      /* 0 */
    uint8_t mpe_au8Reserved2[14];
} MigrationPhyDrvEntry;

#define MIGRATION_LOGDRV_OFFSET 24u
#define MIGRATION_PHYDRV_OFFSET 1048u

#pragma pack(pop)

/* ---- Paged queries (ObjectQueryRequest) ----------------------------------
 * In this order: start id at or above the limit 0x4001 "invalid start id";
 * count 0 0x407; a length below 64 + one record 0x107 "buffer is too small";
 * else the count becomes the smallest of itself, the ids left and the records
 * that fit, and the length 64 + count x record size. */

/* i2_getControllerInfo; limit: controllers. Record by page: 0 1048, 1 144,
 * 2 400, 3 264, 4 24 + 176 x host ports (0x117 without a host interface),
 * 5 and 7 20 + 228 x page items (no items: the length is left as passed),
 * 255 (all pages) 2680; other pages 0x402. */
TIDECORE_API uint32_t reqdata_checkReqParamCtrlInfo(const FeatureBits *featureBits,
                                                    const FirmwareCapabilities *capabilities,
                                                    ObjectQueryRequest *request, uint32_t *length);

/* i2_getControllerSettings; limit: controllers. Page above 7, 1 and 2: 0x8022
 * "invalid page code"; 0 384, 3 264, 4 8 + 152 x host ports (0x117 without a
 * host interface), 5 and 7 8 + 144 x page items (0x117 without items), 6 56. */
TIDECORE_API uint32_t reqdata_checkReqParamGetCtrlSettings(const FeatureBits *featureBits,
                                                           const FirmwareCapabilities *capabilities,
                                                           ObjectQueryRequest *request,
                                                           uint32_t *length);

/* i2_getPhyDrvInfo, i2_getSSDCacheInfo; limit: physical drives. Page 0 264,
 * 1 and 3 128, 255 392; other pages 0x402. */
TIDECORE_API uint32_t reqdata_checkReqParamPhyDrvInfo(const FeatureBits *featureBits,
                                                      const FirmwareCapabilities *capabilities,
                                                      ObjectQueryRequest *request, uint32_t *length);

/* i2_getPhyDrvSettings; limit: physical drives. Pages 0-4: 88, 40, 54, 72, 73;
 * other pages 0x8022. */
TIDECORE_API uint32_t reqdata_checkReqParamGetPDSettings(const FeatureBits *featureBits,
                                                         const FirmwareCapabilities *capabilities,
                                                         ObjectQueryRequest *request,
                                                         uint32_t *length);

/* i2_getLogDrvInfo; 200-byte records; limit: logical drives. */
TIDECORE_API uint32_t reqdata_checkReqParamLogDrvInfo(const FeatureBits *featureBits,
                                                      const FirmwareCapabilities *capabilities,
                                                      ObjectQueryRequest *request, uint32_t *length);

/* i2_getLogDrvSettings; 112-byte records; limit: logical drives. */
TIDECORE_API uint32_t reqdata_checkReqParamGetLDSettings(const FeatureBits *featureBits,
                                                         const FirmwareCapabilities *capabilities,
                                                         ObjectQueryRequest *request,
                                                         uint32_t *length);

/* i2_getDiskArrayInfo; 184-byte records; limit: disk arrays. */
TIDECORE_API uint32_t reqdata_checkReqParamGetArrayInfo(const FeatureBits *featureBits,
                                                        const FirmwareCapabilities *capabilities,
                                                        ObjectQueryRequest *request,
                                                        uint32_t *length);

/* i2_getDiskArraySettings; records of 108 + 2 x fc_u16MaxArraysPerSpare;
 * limit: twice the disk arrays. */
TIDECORE_API uint32_t reqdata_checkReqParamGetArraySettings(const FeatureBits *featureBits,
                                                            const FirmwareCapabilities *capabilities,
                                                            ObjectQueryRequest *request,
                                                            uint32_t *length);

/* i2_getSpareInfo; records of 192 + 4 x fc_u16MaxArraysPerSpare; limit:
 * spares, the start id counted from the first spare id. */
TIDECORE_API uint32_t reqdata_checkReqParamSpareInfo(const FeatureBits *featureBits,
                                                     const FirmwareCapabilities *capabilities,
                                                     ObjectQueryRequest *request, uint32_t *length);

/* i2_getDiskArrayConfig; limit: disk arrays; the record is the largest
 * configuration of one disk array. A buffer too small for it is accepted with
 * the length as passed (the configuration is read in pieces). */
TIDECORE_API uint32_t reqdata_checkReqParamDiskArrayConfig(const FeatureBits *featureBits,
                                                           const FirmwareCapabilities *capabilities,
                                                           ObjectQueryRequest *request,
                                                           uint32_t *length);

/* i2_getAllSpareInfo: the length must hold 64 + maximum spares x (192 + 4 x
 * fc_u16MaxArraysPerSpare) (0x107); it is set to that. */
TIDECORE_API uint32_t reqdata_checkReqParamAllSpareInfo(const FeatureBits *featureBits,
                                                        const FirmwareCapabilities *capabilities,
                                                        uint32_t *length);

/* ---- Settings writes --------------------------------------------------------
 * The request's count n and page name the records of DATA (a buffer of
 * *LENGTH bytes that starts with a ResultBufferHeader). On success the header
 * is prepared (zeroed, total and data size = n x record size) and the length
 * becomes 64 + n x record size. */

/* i2_setControllerSettings: page sizes as reqdata_checkReqParamGetCtrlSettings;
 * n - 1 below the controllers (0x407); 64 + n x size above the length 0x107. */
TIDECORE_API uint32_t reqdata_checkReqParamSetCtrlSettings(const FeatureBits *featureBits,
                                                           const FirmwareCapabilities *capabilities,
                                                           ObjectQueryRequest *request, void *data,
                                                           uint32_t *length);

/* i2_setPhyDrvSettings: pages 0-4 (else 0x8022), sizes as the read; n - 1
 * below the physical drives (0x407); 0x107. */
TIDECORE_API uint32_t reqdata_checkReqParamSetPDSettings(const FeatureBits *featureBits,
                                                         const FirmwareCapabilities *capabilities,
                                                         ObjectQueryRequest *request, void *data,
                                                         uint32_t *length);

/* i2_setLogDrvSettings: 112-byte records. n at or above the logical drives
 * 0x8002; n = 0 or 64 + 112 n above the length 0x402; every record's u16 id
 * (byte 0) below the logical drives (0x4031). The request's start id becomes
 * the first record's id. */
TIDECORE_API uint32_t reqdata_checkReqParamSetLDSettings(const FeatureBits *featureBits,
                                                         const FirmwareCapabilities *capabilities,
                                                         ObjectQueryRequest *request, void *data,
                                                         uint32_t *length);

/* i2_setDiskArraySettings: as the logical drive check over disk arrays
 * (0x8003, 0x402, ids 0x4041). */
TIDECORE_API uint32_t reqdata_checkReqParamSetArraySettings(const FeatureBits *featureBits,
                                                            const FirmwareCapabilities *capabilities,
                                                            ObjectQueryRequest *request, void *data,
                                                            uint32_t *length);

/* i2_setEnclosureSettings, i2_setEnclosureSettings_adv: request byte 1 and
 * data byte 64 must both be 4 (0x104); data byte 65 counts the entries; the
 * length must hold 72 + 2 x entries (0x107), and becomes that. */
TIDECORE_API uint32_t reqdata_checkReqParamSetEnclSettings(const void *request, void *data,
                                                           uint32_t *length);

/* i2_getEnclosureSettings: accepts every request. */
TIDECORE_API uint32_t reqdata_checkReqParamGetEnclSettings(const void *request, uint32_t *length);

/* ---- Background activities ------------------------------------------------- */

/* Media patrol progress and remaining time: the length must hold 76 + 8 x
 * physical drives (0x107) and becomes that. */
TIDECORE_API uint32_t reqdata_checkReqParamMediaPatrolProgress(const FeatureBits *featureBits,
                                                               const FirmwareCapabilities *capabilities,
                                                               uint32_t *length);

/* Rebuild progress and remaining time; request {u32 disk array id, u32 drive
 * sequence number}, either all. Array id below the disk arrays (0x4041),
 * sequence below fc_u16MaxPhyDrvPerArray (0x4043); one array and one drive 88,
 * one array and all drives 112, all arrays 64 + 48 x disk arrays (0x107). */
TIDECORE_API uint32_t reqdata_checkReqParamRebuildProgress(const FeatureBits *featureBits,
                                                           const FirmwareCapabilities *capabilities,
                                                           const void *request, uint32_t *length);

/* Rebuild stop, pause, resume and start; request {u32 array id, u32 sequence,
 * u32 physical drive id}: drive id (0x4023), array id (0x4041), sequence (0x4043). */
TIDECORE_API uint32_t reqdata_checkReqParamRebuildControl(const FeatureBits *featureBits,
                                                          const FirmwareCapabilities *capabilities,
                                                          const void *request);

/* Progress and remaining time of initialisation, synchronisation and
 * redundancy check; request {u32 logical drive id or all}: one drive 72 (id
 * below the logical drives, else 0x4031), all 64 + 8 x logical drives (0x107). */
TIDECORE_API uint32_t reqdata_checkReqParamLdiProgress(const FeatureBits *featureBits,
                                                       const FirmwareCapabilities *capabilities,
                                                       const void *request, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamLdsProgress(const FeatureBits *featureBits,
                                                       const FirmwareCapabilities *capabilities,
                                                       const void *request, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamRcProgress(const FeatureBits *featureBits,
                                                      const FirmwareCapabilities *capabilities,
                                                      const void *request, uint32_t *length);

/* i2_startLogDrvInit; request of REQUESTLENGTH bytes: u32 logical drive id
 * (0x4031), u16 pattern length at byte 22 (above 512 it is cut to 512 in the
 * request), the pattern behind a 534-byte head: 534 + pattern length above
 * the request length 0x402. */
TIDECORE_API uint32_t reqdata_checkReqParamLdiStart(const FeatureBits *featureBits,
                                                    const FirmwareCapabilities *capabilities,
                                                    void *request, uint32_t requestLength);

/* The other controls of initialisation, synchronisation and redundancy
 * check; request {u32 logical drive id}: below the logical drives (0x4031). */
TIDECORE_API uint32_t reqdata_checkReqParamLdiOther(const FeatureBits *featureBits,
                                                    const FirmwareCapabilities *capabilities,
                                                    const void *request);
TIDECORE_API uint32_t reqdata_checkReqParamLdsStart(const FeatureBits *featureBits,
                                                    const FirmwareCapabilities *capabilities,
                                                    const void *request);
TIDECORE_API uint32_t reqdata_checkReqParamLdsStop(const FeatureBits *featureBits,
                                                   const FirmwareCapabilities *capabilities,
                                                   const void *request);
TIDECORE_API uint32_t reqdata_checkReqParamLdsPause(const FeatureBits *featureBits,
                                                    const FirmwareCapabilities *capabilities,
                                                    const void *request);
TIDECORE_API uint32_t reqdata_checkReqParamLdsResume(const FeatureBits *featureBits,
                                                     const FirmwareCapabilities *capabilities,
                                                     const void *request);
TIDECORE_API uint32_t reqdata_checkReqParamRcOther(const FeatureBits *featureBits,
                                                   const FirmwareCapabilities *capabilities,
                                                   const void *request);

/* i2_getSpareCheckProgress; request {u32 spare id or all}: one spare between
 * the first and last spare id (0x4045) 72, all 64 + 8 x spares (0x107). */
TIDECORE_API uint32_t reqdata_checkReqParamSpareCheckProgress(const FeatureBits *featureBits,
                                                              const FirmwareCapabilities *capabilities,
                                                              const void *request, uint32_t *length);

/* i2_getMigrationProgress; request {u32 array id or all, u32 count}: count 1
 * to the disk arrays (0x407), id below the disk arrays (0x4041), 64 + 160 x
 * count above the length 0x402. */
TIDECORE_API uint32_t reqdata_checkReqParamGetMigrationProg(const FeatureBits *featureBits,
                                                            const FirmwareCapabilities *capabilities,
                                                            const void *request, uint32_t *length);

/* ---- Events ---------------------------------------------------------------- */

/* Event reads; request start = first sequence number, count, byte 8 the
 * location (decod_validateEventLocation, its code). A length below 128
 * 0x107; the count is cut to the 64-byte records that fit and, for location
 * 1, to 1024; the length becomes 64 + 64 x count. */
TIDECORE_API uint32_t reqdata_checkReqParamGetEvents(ObjectQueryRequest *request, uint32_t *length);

/* i2_getEventInfo: count 1-255 (0x407); 64 + 16 x count (0x107). */
TIDECORE_API uint32_t reqdata_checkReqParamGetEventInfo(const ObjectQueryRequest *request,
                                                        uint32_t *length);

/* i2_setEventInfo: as the read, and the data header is prepared. */
TIDECORE_API uint32_t reqdata_checkReqParamSetEventInfo(const ObjectQueryRequest *request,
                                                        void *data, uint32_t *length);

/* ---- Host interfaces ------------------------------------------------------
 * iSCSI requests: byte 1 the port (255: all), byte 2 the object kind, u32 at
 * byte 4 the count. A length below the transfer size gives 0x107; on success
 * the length becomes the transfer size. */

/* i2_getiSCSIInfo: kind 1 412; 2 and 12: port 0-3 104, port 255 224 (other
 * ports 0x4052); 9: port 0-3, 672; 10 and 14: 152; 11: port 0-3 or 255, count
 * up to 128 (0x4056), 58432; 16: 65535; other kinds 0x402. */
TIDECORE_API uint32_t reqdata_checkReqParamGetiSCSIInfo(const void *request, uint32_t *length);

/* i2_getiSCSISettings: kind 1 and 20 412; 2: port 0-3, 104; 12: port 0-4 88,
 * port 255 136; other kinds 0x109. */
TIDECORE_API uint32_t reqdata_checkReqParamGetiSCSISettings(const void *request, uint32_t *length);

/* i2_setiSCSISettings: kind 1 348; 2 40 and 12 24, both on ports 0-3
 * (0x4052); other kinds 0x109; 64 + size (0x107); prepares the data header. */
TIDECORE_API uint32_t reqdata_checkReqParamSetiSCSISettings(const void *request, void *data,
                                                            uint32_t *length);

/* SLP and iSNS reads: port 0-3 or 255 (0x4052); SLP 96 (one port) or 168
 * (all), iSNS 384 or 1320. */
TIDECORE_API uint32_t reqdata_checkReqParamGetSLP(const void *request, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamGetISNS(const void *request, uint32_t *length);

/* SLP and iSNS writes: count 1-4 (0x407), port 0-3 (0x4052); the length must
 * hold 72 + 24 (SLP) or 312 (iSNS) x count (0x107); the data header holds
 * 8 + record size x count and data byte 68 the count (u32). */
TIDECORE_API uint32_t reqdata_checkReqParamSetSLP(const void *request, void *data, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamSetISNS(const void *request, void *data,
                                                   uint32_t *length);

/* i2_iscsiGetNodeList: node kind (u16 at byte 2) up to 2 (0x402); the length
 * must be at least 65535 (0x107) and becomes 65535. */
TIDECORE_API uint32_t reqdata_checkReqParamGetNodeList(const void *request, uint32_t *length);

/* i2_iscsiSetLLSVLANRecord: count (u16 at byte 6) at least 1 (0x407); the
 * length must hold 80 + 120 x count (0x107); data byte 72 gets the count (u32). */
TIDECORE_API uint32_t reqdata_checkReqParamSetLLSVLAN(const void *request, void *data,
                                                      uint32_t *length);

/* CHAP reads and writes: count (u16 at byte 6) at least 1 (0x407); the read's
 * index (u16 at byte 4) up to 255 (0x402); the length must hold 80 + 368 x
 * count (0x107); the write stores the count as u32 at data byte 64. */
TIDECORE_API uint32_t reqdata_checkReqParamGetChap(const void *request, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamSetChap(const void *request, void *data,
                                                   uint32_t *length);

/* i2_getInitiatorList; request {u32 start index, u32 count}: count 0 0x407,
 * index above 127 0x4061; the length must hold 72 + 264 x count (0x107). */
TIDECORE_API uint32_t reqdata_checkReqParamGetInitiator(const void *request, uint32_t *length);

/* i2_getLMMTable; request {u32 initiator index, u32 count}: count 0 0x407,
 * index above 255 0x4071; the length must hold 72 + 272 x count (0x107). */
TIDECORE_API uint32_t reqdata_checkReqParamGetLMM(const void *request, uint32_t *length);

/* i2_addLMMEntry, i2_setLMMEntry; DATA of *LENGTH bytes: initiator index (u16
 * at 328) up to 255 (0x4071); entries n (u16 at 330) up to the logical drives
 * (0x8002); the length must hold 336 + 8 n (0x107); per 8-byte entry from
 * byte 336 a u16 logical drive id below the maximum and distinct (0x4031,
 * 0x4032) and a u16 LUN up to 255 and distinct (0x4072, 0x4074). On success
 * data byte 64 (u32) is 1, the header sizes 272 + 8 n and the length 336 + 8 n. */
TIDECORE_API uint32_t reqdata_checkReqParamAddLMM(const FeatureBits *featureBits,
                                                  const FirmwareCapabilities *capabilities,
                                                  void *data, uint32_t *length);

/* Statistics reads; request {u32 id, u32 count}: count 0 0x407; the id below
 * the controllers (0x4011), physical drives (0x4023) or logical drives
 * (0x4031); the length must hold 72 + 104, 256 (at most 65535 in all) or 96
 * x count (0x107). */
TIDECORE_API uint32_t reqdata_checkReqParamCtrlStats(const FeatureBits *featureBits,
                                                     const FirmwareCapabilities *capabilities,
                                                     const void *request, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamPhyDrvStats(const FeatureBits *featureBits,
                                                       const FirmwareCapabilities *capabilities,
                                                       const void *request, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamLogDrvStats(const FeatureBits *featureBits,
                                                       const FirmwareCapabilities *capabilities,
                                                       const void *request, uint32_t *length);

/* Fibre Channel reads and i2_FCSetPortSetting; request byte 0 the port,
 * below 3 (0x4052; not checked for the initiator list). Fixed sizes 940, 144,
 * 16456 and 12872, written to the length also when it is smaller (0x107). */
TIDECORE_API uint32_t reqdata_checkReqParamFCGetInfo(const void *request, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamFCGetSetting(const void *request, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamFCGetLoggedInDevice(const void *request,
                                                               uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamFCGetInitiatorList(const void *request,
                                                              uint32_t *length);

/* i2_FCGetPortInformation: port (byte 0) 0, 1 or 255 for both (0x4052); kind
 * (byte 1) 0-3 (0x8022): 876, 552, 592, 116, doubled for both ports; the
 * length must hold 64 + that (0x107) and gets it also when it is smaller. */
TIDECORE_API uint32_t reqdata_checkReqParamFCGetPortInfo(const void *request, uint32_t *length);

/* SNMP and SMB send settings; DATA of *LENGTH bytes begins {u32 offset of the
 * address list, u32 count}: the length must hold 904 (SNMP) or 8 (SMB) + 40 x
 * count (0x107); count up to 32 (0x402); each 40-byte address text, which
 * must lie inside the data (0x402), a valid IPv4 address (its code from
 * decod_validateIPAddress). */
TIDECORE_API uint32_t reqdata_checkReqParamSetSnmp(const void *data, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamSetSmbsend(const void *data, uint32_t *length);

/* Network service settings of fixed lengths 16 (web), 780 (CIM), 84
 * (Bonjour), 16 (telnet, SSH): a smaller length 0x107; the length is always
 * set to the fixed one. Web and CIM: the u16 ports at bytes 0 and 2 differ
 * (0x402); web: u32 at byte 4 up to 86400 (0x402); Bonjour: the name at byte
 * 0 holds 1 to 63 characters (0x402); telnet and SSH: byte 6 up to 4 and u32
 * at byte 0 up to 86400 (0x402). */
TIDECORE_API uint32_t reqdata_checkReqParamSetWebserverConfig(const void *config, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamSetCimserverConfig(const void *config, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamSetBonjourConfig(const void *config, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamSetTelnetConfig(const void *config, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamSetSshConfig(const void *config, uint32_t *length);

/* ---- Configuration changes ------------------------------------------------
 * The logical drive rule, for every LogDrvRequestEntry: an automatic entry
 * takes level and axles from decod_getAutoRaidLevelAndAxle (its code); else
 * RAID 5 over more drives than fc_u16MaxRaid5AxleDrives becomes RAID 50 and
 * RAID 6 over more than fc_u16MaxRaid6AxleDrives RAID 60; the level must be
 * offered (0x8014); zero axles become decod_getAutoAxle's for hybrid levels,
 * and non-hybrid levels take 1 axle; the axles must be valid (0x8016); a
 * parity algorithm of 0 becomes 4 for the levels that use one and must be
 * valid (0x801C); size 0 without ldr_u8UseMaxSize 0x8012; the stripe size
 * must be supported (0x8013); a sector size above stripe size x 512 0x801B;
 * an explicit logical drive id below the logical drives (0x4031). The rule
 * writes the chosen level, axles and algorithm into the entry. */

/* i2_addDiskArray; REQUEST of REQUESTSIZE bytes (DiskArrayAddRequest and its
 * entries; a smaller size 0x106): an array id chosen by the caller at or above
 * the disk arrays 0x4041; more drives than fc_u16MaxPhyDrvPerArray (or than
 * the request holds) prints "reqdata_checkReqParamDiskArrayAdd(), max pd per
 * array = %d\n" and gives 0x8001; more logical drives than
 * fc_u16MaxLogDrvPerArray 0x8000; drive ids below the physical drives
 * (0x4023) and distinct (0x4024); each logical drive by the rule, explicit ids
 * distinct (0x4032). */
TIDECORE_API uint32_t reqdata_checkReqParamDiskArrayAdd(const FeatureBits *featureBits,
                                                        const FirmwareCapabilities *capabilities,
                                                        void *request, uint32_t requestSize);

/* i2_addLogDrv; REQUEST of REQUESTSIZE bytes (LogDrvAddRequest and its
 * entries): room for 112 bytes for one, 16 + 96 x n for more (0x106); array
 * id below the disk arrays (0x4001); n above fc_u16MaxLogDrvPerArray 0x8000;
 * each entry by the rule; explicit ids distinct (0x4032). */
TIDECORE_API uint32_t reqdata_checkReqParamLogDrvAdd(const FeatureBits *featureBits,
                                                     const FirmwareCapabilities *capabilities,
                                                     void *request, uint32_t requestSize);

/* Disk array and spare deletion; LIST {u32 n, u32 ids[n]} of *LENGTH bytes:
 * n = 0 or a length below 4 + 4 n 0x402; ids in range (arrays 0 to maximum - 1
 * 0x4041; spares first to last spare id 0x4045) and distinct (0x4042,
 * 0x4046); the length becomes 4 + 4 n. */
TIDECORE_API uint32_t reqdata_checkReqParamDiskArrayDel(const FeatureBits *featureBits,
                                                        const FirmwareCapabilities *capabilities,
                                                        const void *list, uint32_t *length);
TIDECORE_API uint32_t reqdata_checkReqParamSpareDel(const FeatureBits *featureBits,
                                                    const FirmwareCapabilities *capabilities,
                                                    const void *list, uint32_t *length);

/* Logical drive deletion; LIST of LENGTH bytes with the u32 count n at byte
 * 8 and u32 ids from byte 12: n = 0 or a list shorter than 12 + 4 n 0x402;
 * ids below the logical drives (0x4031) and distinct (0x4002). */
TIDECORE_API uint32_t reqdata_checkReqParamLogDrvDel(const FeatureBits *featureBits,
                                                     const FirmwareCapabilities *capabilities,
                                                     const void *list, uint32_t length);

/* Spare creation; REQUEST {u32 n, u32 reserved, SpareAddEntry[n]}: n above
 * the spares 0x402; the length must hold 80 for one, 8 + 72 n for more (0x107,
 * written back); per spare: id between the first and last spare id or
 * SPARE_ID_AUTO (0x4045), drive id below the physical drives (0x4023), arrays
 * up to fc_u16MaxArraysPerSpare (0x8003); a global spare with arrays 0x8010,
 * a dedicated spare without 0x8011; array ids below the disk arrays (0x4041)
 * and distinct (0x4042). */
TIDECORE_API uint32_t reqdata_checkReqParamSpareAdd(const FeatureBits *featureBits,
                                                    const FirmwareCapabilities *capabilities,
                                                    const void *request, uint32_t *length);

/* Array migration; REQUEST of REQUESTSIZE bytes (see MigrationLogDrvEntry;
 * counts whose entries do not fit 0x402): logical drive ids above the logical
 * drives 0x4031; level 0xFFFF without the keep flag 0x402; RAID 6 or 60
 * without FEATURE_MIGRATION_RAID6 0x8042; distinct ids (0x4002); added drive
 * ids above the physical drives 0x4023, distinct (0x4002). */
TIDECORE_API uint32_t reqdata_checkReqParamMigration(const FeatureBits *featureBits,
                                                     const FirmwareCapabilities *capabilities,
                                                     const void *request, uint32_t requestSize);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(LogDrvRequestEntry) == 96);
static_assert(offsetof(LogDrvRequestEntry, ldr_u64Size) == 8);
static_assert(offsetof(LogDrvRequestEntry, ldr_u16StripeSize) == 18);
static_assert(offsetof(LogDrvRequestEntry, ldr_au8Name) == 24);
static_assert(sizeof(DiskArrayAddRequest) == 1096);
static_assert(offsetof(DiskArrayAddRequest, daa_u16ArrayId) == 4);
static_assert(offsetof(DiskArrayAddRequest, daa_au8Text) == 8);
static_assert(offsetof(DiskArrayAddRequest, daa_u32DriveCount) == 56);
static_assert(offsetof(DiskArrayAddRequest, daa_au32DriveIds) == 64);
static_assert(offsetof(DiskArrayAddRequest, daa_u16LogDrvCount) == 1088);
static_assert(sizeof(LogDrvAddRequest) == 16);
static_assert(sizeof(SpareAddEntry) == 72);
static_assert(sizeof(MigrationLogDrvEntry) == 32);
static_assert(offsetof(MigrationLogDrvEntry, mle_u8KeepLevel) == 28);
static_assert(sizeof(MigrationPhyDrvEntry) == 16);
static_assert(MIGRATION_LOGDRV_OFFSET + 32 * sizeof(MigrationLogDrvEntry) == MIGRATION_PHYDRV_OFFSET);
#endif

#endif
