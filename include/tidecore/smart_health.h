/* Drive health of the physical drives of a direct-attached subsystem: the
 * caller's request with its array of drive records, and the report of what
 * was collected.
 *
 * The report calls append at TEXT's end (TEXT holds a NUL-terminated text in
 * CAPACITY bytes) and cut what does not fit, leaving TEXT terminated. */
#ifndef TIDECORE_SMART_HEALTH_H
#define TIDECORE_SMART_HEALTH_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/error_handler.h"
#include "tidecore/export.h"
#include "tidecore/smart_ata.h"
#include "tidecore/smart_scsi.h"

#define SMART_DRIVE_TYPE_ATA 1u
#define SMART_DRIVE_TYPE_SCSI 4u
#define SMART_DRIVE_PDID 0u      /* u16, from 1 */
#define SMART_DRIVE_TYPE 2u
#define SMART_DRIVE_STATE 3u     /* 0 disabled, 1 enabled, 2 self-test in progress */
/* The drive pass-through's data area (1024 bytes, zeroed before every
 * command): its 64-byte result header first, then what the drive returned. */
#define SMART_DRIVE_DATA_AREA 50u
#define SMART_DRIVE_DATA_AREA_SIZE 1024u
#define SMART_DRIVE_REPLY 114u
/* The sense data of the last failed command: its length, then the bytes
 * (fixed format: ASC at byte 12, ASCQ at 13). */
#define SMART_DRIVE_SENSE_LENGTH 4184u
#define SMART_DRIVE_SENSE 4192u
#define SMART_DRIVE_SENSE_SIZE 64u

#define SMART_TEST_SHORT 4u
#define SMART_TEST_EXTENDED 5u
#define SMART_INFO_BASIC 0u
#define SMART_INFO_VERBOSE 1u

TIDECORE_BEGIN_DECLS

typedef struct SmartRequest {
    uint32_t sr_u32Count;         /* drive records */
    uint32_t sr_u32Kind;          /* start test: 4 short, 5 extended; get info: 0 basic, 1 verbose */
    ErrorHandler *sr_pErrorHandler;
    uint8_t *sr_pDrives;          /* sr_u32Count records of SMART_DRIVE_RECORD_SIZE bytes */
} SmartRequest;

/* The drive-health commands over every drive of REQUEST, in array order:
 * type 1 (SATA) drives get the ATA SMART commands, type 4 (SAS) drives the
 * SCSI ones. Each call stores the request's error handler for the module's
 * logging first. 0x402 for a missing request or drive array, and at a drive
 * of another type (later drives are not handled). A drive whose command
 * fails keeps what was collected before the failure, its sense data is in
 * its record, and the other drives are still handled; the first failing
 * drive's code is returned, else 0.
 *
 * diskutil_smartEnable / diskutil_smartDisable switch SMART (SAS: the
 * informational exceptions mode page) on or off. diskutil_smartStartTest
 * starts the short (kind SMART_TEST_SHORT) or extended (SMART_TEST_EXTENDED)
 * self-test; any other kind does nothing. diskutil_smartStopTest aborts the
 * self-test. diskutil_smartGetInfo collects the drives' health into their
 * records: kind SMART_INFO_BASIC the state, health, self-test progress and
 * values (SAS: temperature and start-stop cycles), SMART_INFO_VERBOSE also
 * thresholds, self-test and error logs and SCT status (SAS: the self-test
 * and error counter logs); any other kind does nothing. A SAS drive's list
 * of log pages is also written to standard output ("support page: 0x0 ..."). */
TIDECORE_API uint32_t diskutil_smartEnable(uint64_t device, uint32_t session, SmartRequest *request);
TIDECORE_API uint32_t diskutil_smartDisable(uint64_t device, uint32_t session, SmartRequest *request);
TIDECORE_API uint32_t diskutil_smartStartTest(uint64_t device, uint32_t session, SmartRequest *request);
TIDECORE_API uint32_t diskutil_smartStopTest(uint64_t device, uint32_t session, SmartRequest *request);
TIDECORE_API uint32_t diskutil_smartGetInfo(uint64_t device, uint32_t session, SmartRequest *request);

/* The report of every drive: a rule, "PdId", "Model Number", "Drive Type"
 * and "SMART Status" lines, then for a drive with SMART on its ATA or SCSI
 * report and an empty line. 0x101 for a missing array (nothing printed),
 * 0x402 for a drive with SMART on of another type (it and later drives are
 * not printed), else 0; no drives leave TEXT as it was. */
TIDECORE_API uint32_t diskutil_decod_smartLog(char *text, size_t capacity, const SmartRequest *request);

/* The compact attribute list of the ATA drives with SMART on; 0x402 at a
 * drive with SMART on of another type (later drives are not printed), 0x101
 * for a missing array. */
TIDECORE_API uint32_t diskutil_decod_smartATALog(char *text, size_t capacity, const SmartRequest *request);

TIDECORE_END_DECLS

#endif
