/* Drive health of SAS drives: the log pages a drive returns (supported
 * pages, temperature, start-stop cycle counter, self-test results, error
 * counters, non-medium errors, informational exceptions) decoded into the
 * fixed fields of its SmartDriveRecord, and the SCSI part of the drive-health
 * report.
 *
 * Every decoder takes the page as read and RECEIVED, the number of bytes
 * that arrived: a walk never goes past the page length, the bytes received
 * or the drive's 960-byte data area, whatever the page's length bytes say.
 * The page code of byte 0 is compared without its flag bits (& 0x3F).
 *
 * Every printer appends at TEXT's end (TEXT holds a NUL-terminated text in
 * CAPACITY bytes), cuts what does not fit, always leaves TEXT terminated and
 * returns the number of characters it appended. */
#ifndef TIDECORE_SMART_SCSI_H
#define TIDECORE_SMART_SCSI_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

#define SMART_DRIVE_RECORD_SIZE 4256u
#define SMART_DATA_AREA_BYTES 960u   /* returned data after the 64-byte result header */
#define SMART_HEALTH_TEXT_SIZE 16u

/* SmartDriveRecord offsets of the SAS fields. */
#define SMART_SCSI_SELFTEST_COUNT 1080u  /* u32 */
#define SMART_SCSI_PAGE_FLAGS 1088u      /* 13 flags: 0x2F 0x0D 0x10 0x0E 0x03 0x02 0x05 0x06 0x07 0x15 0x2E 0x37 0x3E */
#define SMART_SCSI_SELFTEST_RUNNING 1104u
#define SMART_SCSI_HEALTH_TEXT 1106u     /* 16 bytes */
#define SMART_SCSI_TEMPERATURE 1122u
#define SMART_SCSI_TRIP_TEMPERATURE 1123u
#define SMART_SCSI_START_STOP_SPECIFIED 1124u  /* u16 */
#define SMART_SCSI_START_STOP_ACCUMULATED 1126u /* u16 */
#define SMART_SCSI_YEAR 1130u            /* 4 characters */
#define SMART_SCSI_WEEK 1135u            /* 2 characters */
#define SMART_SCSI_SELFTEST_ENTRIES 1140u /* 20 entries of 80 bytes */
#define SMART_SCSI_SELFTEST_ENTRY_SIZE 80u
#define SMART_SCSI_SELFTEST_MAX 20u
#define SMART_SCSI_READ_ERRORS 2744u     /* ScsiErrorCounters, 72 bytes each */
#define SMART_SCSI_WRITE_ERRORS 2816u
#define SMART_SCSI_VERIFY_ERRORS 2888u
#define SMART_SCSI_NON_MEDIUM_ERRORS 2960u /* ScsiNonMediumErrors, 28 bytes */

TIDECORE_BEGIN_DECLS

/* The flag index in the page flags of log page CODE, -1 for a page not kept. */
TIDECORE_API int scsiLogPageFlagIndex(uint8_t code);

/* Page 0x00: sets the flag of every listed page the record keeps. */
TIDECORE_API void scsiDecodeSupportedLogPages(const uint8_t *page, size_t received, uint8_t *record);
/* Page 0x0D: current temperature (parameter 0) and trip temperature (parameter 1). */
TIDECORE_API void scsiDecodeTemperature(const uint8_t *page, size_t received, uint8_t *record);
/* Page 0x0E: specified and accumulated cycles, year and week of manufacture. */
TIDECORE_API void scsiDecodeStartStopLog(const uint8_t *page, size_t received, uint8_t *record);
/* Page 0x10 of length 400: the entry count and up to 20 entries. */
TIDECORE_API void scsiDecodeSelfTestLog(const uint8_t *page, size_t received, uint8_t *record);
/* Page 0x10 of length 400: the in-progress flag. */
TIDECORE_API void scsiDecodeSelfTestInProgress(const uint8_t *page, size_t received, uint8_t *record);
/* Pages 0x03, 0x02, 0x05 into the 72-byte counters at COUNTERS (a record offset). */
TIDECORE_API void scsiDecodeErrCounterPage(const uint8_t *page, size_t received, uint8_t *counters);
/* Page 0x06 into the 28-byte record at ERRORS. */
TIDECORE_API void scsiDecodeNonMediumErrPage(const uint8_t *page, size_t received, uint8_t *errors);
/* The health text of ASC and ASCQ into TEXT (16 bytes; a longer text is cut
 * to 15 characters). Returns the length written. */
TIDECORE_API int scsiDecodeIEStatus(uint8_t asc, uint8_t ascq, char *text);

/* The report parts of a SAS drive, in the order they are printed. */
TIDECORE_API size_t scsiPrintSmartData(char *text, size_t capacity, const uint8_t *record);
TIDECORE_API size_t scsiPrintStartStopLog(char *text, size_t capacity, const uint8_t *record);
TIDECORE_API size_t scsiPrintErrorLog(char *text, size_t capacity, const uint8_t *record);
TIDECORE_API size_t scsiPrintSelfTestLog(char *text, size_t capacity, const uint8_t *record);

TIDECORE_END_DECLS

#endif
