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

TIDECORE_BEGIN_DECLS

typedef struct SmartRequest {
    uint32_t sr_u32Count;         /* drive records */
    uint32_t sr_u32Kind;          /* start test: 4 short, 5 extended; get info: 0 basic, 1 verbose */
    ErrorHandler *sr_pErrorHandler;
    uint8_t *sr_pDrives;          /* sr_u32Count records of SMART_DRIVE_RECORD_SIZE bytes */
} SmartRequest;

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
