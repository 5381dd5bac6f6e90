/* Disk utilities: the format of the host disk that a logical unit of a
 * subsystem presents, the unmount of a host disk, and the suppression of the
 * dialog for newly inserted disks while new logical drives appear.
 *
 * A subsystem's volume list is read from the host's device registry: the
 * logical units, with their host (BSD) disk names, of the target whose WWN
 * is the given text (as decod_getStringWWN or decod_getStringWWN1 writes
 * it). The disk tool is platform's (the program at the fixed path
 * "diskutil", else mkfs.hfsplus and umount by their fixed paths). */
#ifndef TIDECORE_DISK_UTIL_H
#define TIDECORE_DISK_UTIL_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/error_handler.h"
#include "tidecore/export.h"

#define DISKUTIL_MAX_PEEK_LUNS 256u
#define DISKUTIL_WWN_TEXT_SIZE 32u
#define DISKUTIL_VOLUME_NAME_SIZE 32u

TIDECORE_BEGIN_DECLS

#pragma pack(push, 1)

typedef struct DiskFormatRequest {
    uint32_t dfr_u32Lun;          /* 0: the logical unit number */
    int32_t dfr_s32Scheme;        /* 4: 0 "GPTFormat", 1 "APMFormat", 2 "MBRFormat" */
    uint32_t dfr_u32FileSystem;   /* 8: 0 "Journaled HFS+", 1 "HFS+", 2 "Case-sensitive HFS+",
                                         3 "Case-sensitive Journaled HFS+" */
    char dfr_acVolumeName[DISKUTIL_VOLUME_NAME_SIZE]; /* 12: empty: "Corvane Veltrix" */
} DiskFormatRequest;

typedef struct DiskPeekParam {
    uint32_t ddpp_u32Timeout;
    ErrorHandler *ddpp_pErrorHandler;
} DiskPeekParam;

typedef struct DiskPeekStopParam {
    uint32_t dps_u32LunCount;                        /* 0: logical units to wait for */
    uint32_t dps_au32Luns[DISKUTIL_MAX_PEEK_LUNS];   /* 4 */
    uint32_t dps_u32Tries;                           /* 1028 */
    char dps_acWwn[DISKUTIL_WWN_TEXT_SIZE];          /* 1032 */
} DiskPeekStopParam;

#pragma pack(pop)

/* Starts the format of the host disk of the request's logical unit of the
 * subsystem WWN, and returns 0 once the format runs; 0x32005 for a scheme
 * or file system out of range or a volume name without its NUL; 0x32006
 * when the subsystem, its volume list, or the unit's disk within 10 tries
 * (a second apart) cannot be found. The result is also the format status
 * (a started format: 0x32001 until it ends). */
TIDECORE_API uint32_t diskutil_format(const char *wwn, const DiskFormatRequest *request);

/* The format status: 0 done, 0x32001 in process, 0x32002 failed, 0x32003
 * the disk could not be unmounted, 0x32004 the tool could not be run,
 * 0x32005 and 0x32006 as diskutil_format gave them. */
TIDECORE_API uint32_t diskutil_getFormatStatus(void);

/* Unmounts every volume of the host disk DISK by force: 0; 0x31001 when one
 * cannot be unmounted (or the tool says nothing); 0x31003 when the tool
 * cannot be run; 0x402 for a name that is empty or holds "/". */
TIDECORE_API uint32_t diskutil_unmountVolume(const char *disk);

/* The host disk name (such as "disk7") of logical unit LUN of the
 * subsystem WWN, written with its NUL into DISK of SIZE bytes: 0; 0x32006
 * when the subsystem is not listed or the unit has no host disk; 0x402 for
 * a missing WWN or buffer, or a buffer too small for the name (DISK is then
 * ""). The variants for Thunderbolt, USB and the Z12 and W8 enclosures look
 * in the same device registry and give the same answers. */
TIDECORE_API uint32_t diskutil_getDiskId(const char *wwn, uint32_t lun, char *disk, uint32_t size);
TIDECORE_API uint32_t diskutil_getDiskIdTB(const char *wwn, uint32_t lun, char *disk, uint32_t size);
TIDECORE_API uint32_t diskutil_getDiskIdUSB(const char *wwn, uint32_t lun, char *disk, uint32_t size);
TIDECORE_API uint32_t diskutil_getDiskIdZ12(const char *wwn, uint32_t lun, char *disk, uint32_t size);
TIDECORE_API uint32_t diskutil_getDiskIdW8(const char *wwn, uint32_t lun, char *disk, uint32_t size);

/* Unmounts by force every volume of the host disk of logical unit LUN of
 * the subsystem WWN: the codes of diskutil_getDiskId when the disk cannot be
 * found, else those of diskutil_unmountVolume. */
TIDECORE_API uint32_t diskutil_unmountLogdrv(const char *wwn, uint32_t lun);

/* Starts the suppression: every disk that shows up is claimed, and let go a
 * second after its claim. Returns 0 at once (0x105 when no thread can be
 * started, 0x108 while one runs). */
TIDECORE_API uint32_t diskutil_suppressDiskInsertDlg(const DiskPeekParam *param);

/* Copies PARAM and starts the thread that ends the suppression once the
 * subsystem lists every one of its logical units (tried up to the number of
 * tries, two seconds apart); 0, or 0x105 when no thread can be started. */
TIDECORE_API uint32_t diskutil_stopDiskPeek(const DiskPeekStopParam *param);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(DiskPeekStopParam) == 1064);
static_assert(offsetof(DiskPeekStopParam, dps_u32Tries) == 1028);
static_assert(offsetof(DiskFormatRequest, dfr_acVolumeName) == 12);
#endif

#endif
