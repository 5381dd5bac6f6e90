/* The drive firmware download queue: a drive firmware image pushed from a
 * host file to physical drives of a subsystem, or to the drives of attached
 * enclosures, by at most two worker threads, each target's progress kept
 * for the caller to follow.
 *
 * Each target gets the image in pieces of DISKUTIL_FIRMWARE_PIECE_SIZE
 * bytes, firmware command 0x0411 (write, 60 s): byte 4 the unique command
 * id of the target's download (0x0105), bytes 6-7 the drive id (the target
 * number less 1) or enclosure id, byte 8 the drive type (1 SATA, 4 SAS, 8
 * enclosure), byte 9 the download mode, bytes 10-11 the piece's length,
 * bytes 12-13 its index from 0, byte 15 bit 0 set on the last piece. The
 * first refused piece ends the target's download with the device's code. */
#ifndef TIDECORE_DRIVE_FIRMWARE_H
#define TIDECORE_DRIVE_FIRMWARE_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/error_handler.h"
#include "tidecore/export.h"

#define DISKUTIL_MAX_DOWNLOAD_TARGETS 256u
#define DISKUTIL_FIRMWARE_PIECE_SIZE 32768u
#define DISKUTIL_TARGET_PHYSICAL_DRIVES 1u
#define DISKUTIL_TARGET_ENCLOSURES 2u
/* States of a progress record. */
#define DISKUTIL_DOWNLOAD_DONE 0u
#define DISKUTIL_DOWNLOAD_RUNNING 1u
#define DISKUTIL_DOWNLOAD_FAILED 2u
#define DISKUTIL_DOWNLOAD_WAITING 6u

TIDECORE_BEGIN_DECLS

#pragma pack(push, 1)

typedef struct FirmwareDownloadRequest {
    uint8_t fdr_u8TargetKind;     /* 0: 1 physical drives, 2 enclosures */
    uint8_t fdr_u8Reserved1;
    uint16_t fdr_u16TargetCount;  /* 2: at most DISKUTIL_MAX_DOWNLOAD_TARGETS */
    uint16_t fdr_au16Targets[DISKUTIL_MAX_DOWNLOAD_TARGETS]; /* 4: target numbers, from 1 */
    char fdr_acImagePath[256];    /* 516 */
    ErrorHandler *fdr_pErrorHandler; /* 772 */
} FirmwareDownloadRequest;

typedef struct DownloadProgressRecord {
    uint32_t dpr_u32Target;      /* 0: the target number */
    uint32_t dpr_u32Percentage;  /* 4: 0 to 100 */
    uint32_t dpr_u32State;       /* 8: DISKUTIL_DOWNLOAD_... */
    uint32_t dpr_u32Result;      /* 12: the download's result once it ended */
    uint8_t dpr_au8Reserved16[68];
} DownloadProgressRecord;

typedef struct DownloadProgress {
    uint16_t dp_u16TargetCount;  /* 0 */
    uint8_t dp_u8TargetKind;     /* 2 */
    uint8_t dp_au8Reserved3[5];
    DownloadProgressRecord dp_aTargets[DISKUTIL_MAX_DOWNLOAD_TARGETS]; /* 8 */
} DownloadProgress;

#pragma pack(pop)

/* Prepares the queue: 0; 0x8058 when it is prepared already. */
TIDECORE_API uint32_t diskutil_initialize(void);

/* Waits for the workers of a download under way, then frees the queue; 0. */
TIDECORE_API uint32_t diskutil_finalize(void);

/* Checks REQUEST and starts the download: 0 once the workers run. 0x200000
 * before diskutil_initialize; 0x108 while a download runs; 0x402 for a
 * missing request, no targets, more than DISKUTIL_MAX_DOWNLOAD_TARGETS or
 * another target kind. Physical drives: 0x4023 for a number of 0 or not
 * below the controller's most physical drives, 0x4024 for a number given
 * twice, 0x4020 for a drive not found, the code of decod_checkPhyDrvForConfig
 * for a drive in use, 0x4027 for drives of another type or model than the
 * first. Enclosures: i2_getEnclosureInfo's error, 0x4059 for an enclosure of
 * a type that takes no drive firmware. */
TIDECORE_API uint32_t diskutil_downloadFirmware(uint64_t device, uint32_t session,
                                                const FirmwareDownloadRequest *request);

/* The version bytes (major, minor, OEM, build) of the drive firmware header
 * of REQUEST's image file: the header's 8 bytes (a 32-bit signature, then the
 * version) follow the image's parts (each "PMC" with its big-endian length
 * at byte 16, taking that length plus 28 bytes; at most three). 0x402 for a
 * null argument; 0x11d when the file cannot be read, does not begin with a
 * part, a part or the header runs past its end, or the parts fill it whole
 * (no header). */
TIDECORE_API uint32_t diskutil_getImageInfo(const FirmwareDownloadRequest *request, uint8_t *version);

/* Copies the progress of the last download into PROGRESS: 0; 0x200000
 * before diskutil_initialize; 0x402 for a null PROGRESS. */
TIDECORE_API uint32_t diskutil_getDownloadPercentage(uint64_t device, uint32_t session, DownloadProgress *progress);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(offsetof(FirmwareDownloadRequest, fdr_acImagePath) == 516);
static_assert(offsetof(FirmwareDownloadRequest, fdr_pErrorHandler) == 772);
static_assert(sizeof(DownloadProgressRecord) == 84);
static_assert(sizeof(DownloadProgress) == 21512);
#endif

#endif
