/* Drive health of SATA drives: the blocks the drive returned (IDENTIFY
 * DEVICE, SMART values and thresholds, self-test log, summary error log,
 * SCT status), kept in its SmartDriveRecord, decoded and printed as the ATA
 * part of the drive-health report and as a compact attribute list.
 *
 * Every printer appends at TEXT's end (TEXT holds a NUL-terminated text in
 * CAPACITY bytes), cuts what does not fit, always leaves TEXT terminated and
 * returns the number of characters it appended. */
#ifndef TIDECORE_SMART_ATA_H
#define TIDECORE_SMART_ATA_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

/* SmartDriveRecord offsets of the SATA fields (each block 512 bytes). */
#define SMART_MODEL_NUMBER 8u          /* 42 bytes, NUL-terminated */
#define SMART_ATA_HEALTH_TEXT 1080u    /* 16 bytes */
#define SMART_ATA_SCT_VALID 1096u
#define SMART_ATA_SELFTEST_RUNNING 1104u
#define SMART_ATA_SELFTEST_REMAINING 1105u
#define SMART_ATA_IDENTIFY 1112u
#define SMART_ATA_SCT_STATUS 1624u
#define SMART_ATA_VALUES 2136u
#define SMART_ATA_THRESHOLDS 2648u
#define SMART_ATA_SELFTEST_LOG 3160u
#define SMART_ATA_ERROR_LOG 3672u

TIDECORE_BEGIN_DECLS

/* IDENTIFY and SMART value checks on a drive RECORD: 1 or 0, -1 for no record. */
TIDECORE_API int ataIsSmartEnabled(const uint8_t *record);
TIDECORE_API int ataIsSmartSupport(const uint8_t *record);
TIDECORE_API int ataIsGeneralPurposeLoggingCapable(const uint8_t *record);
TIDECORE_API int ataIsSmartErrorLogCapable(const uint8_t *record);
TIDECORE_API int ataIsSmartTestLogCapable(const uint8_t *record);
TIDECORE_API int ataIsSupportOfflineAbort(const uint8_t *record);
TIDECORE_API int ataIsSupportSelfTest(const uint8_t *record);
/* Sets the record's self-test running flag and remaining tenths from the
 * self-test execution status; returns the flag (-1 for no record). */
TIDECORE_API int ataDecodeSmartSelfExecStatus(uint8_t *record);

/* The report of one SATA drive: SCT status, self-test execution status,
 * error logging capability, polling times, SCT capabilities, self-test log,
 * error log and attribute table, in that order. */
TIDECORE_API size_t ataPrintSmartReport(char *text, size_t capacity, const uint8_t *record);
TIDECORE_API size_t ataPrintSCTStatus(char *text, size_t capacity, const uint8_t *record);
TIDECORE_API size_t ataPrintSmartSelfExecStatus(char *text, size_t capacity, const uint8_t *record);
TIDECORE_API size_t ataPrintSmartErrorLogCapability(char *text, size_t capacity, const uint8_t *record);
TIDECORE_API size_t ataPrintSmartShortSelfTestPollingTime(char *text, size_t capacity, const uint8_t *record);
TIDECORE_API size_t ataPrintSmartExtendedSelfTestPollingTime(char *text, size_t capacity, const uint8_t *record);
TIDECORE_API size_t ataPrintSCTCapability(char *text, size_t capacity, const uint8_t *record);
TIDECORE_API size_t ataPrintSmartSelfTestlog(char *text, size_t capacity, const uint8_t *record);
TIDECORE_API size_t ataPrintSmartErrorlog(char *text, size_t capacity, const uint8_t *record);
TIDECORE_API size_t ataPrintSmartAttribWithThres(char *text, size_t capacity, const uint8_t *record);
TIDECORE_API size_t ataPrintSmartOfflineStatus(char *text, size_t capacity, const uint8_t *record);
/* The compact list: "pds_ID,VALUE, WORST, THRESHOLD, RAW;" per attribute. */
TIDECORE_API size_t ataGetSmartAttribWithThres(char *text, size_t capacity, const uint8_t *record);

/* The name of attribute ID ("Unknown_Attribute" for ids without one). */
TIDECORE_API const char *ataPrintSmartAttribName(uint8_t id);
/* The raw value text of a 12-byte attribute ENTRY of a drive whose model
 * number is MODEL, into TEXT of CAPACITY bytes; returns its length. */
TIDECORE_API size_t ataPrintSmartAttribRawValue(char *text, size_t capacity, const uint8_t *entry, const char *model);
/* MS milliseconds as "[DDd+]hh:mm:SS.sss" into TEXT (holds 32). */
TIDECORE_API int MsecToText(uint32_t ms, char *text);

TIDECORE_END_DECLS

#endif
