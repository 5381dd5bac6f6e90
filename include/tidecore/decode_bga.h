/* Background activity decoders: counting the progress and remaining-time
 * records of the rebuild, initialisation, synchronisation, redundancy check
 * and spare check queries, the activity texts, the schedule texts and the
 * walk over a schedule list (tidecore/bga_schedule.h). */
#ifndef TIDECORE_DECODE_BGA_H
#define TIDECORE_DECODE_BGA_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* Record sizes of the progress and remaining-time replies. */
#define BGA_REBUILD_PROGRESS_SIZE 24u
#define BGA_REBUILD_REMAINING_TIME_SIZE 32u
#define BGA_LDI_PROGRESS_SIZE 8u
#define BGA_LDI_REMAINING_TIME_SIZE 11u
#define BGA_SYNCH_PROGRESS_SIZE 8u
#define BGA_SYNCH_REMAINING_TIME_SIZE 11u
#define BGA_RC_PROGRESS_SIZE 8u
#define BGA_RC_REMAINING_TIME_SIZE 11u
#define BGA_SC_PROGRESS_SIZE 8u

/* The number of records in a progress or remaining-time reply (records of
 * the size above from byte 64): null buffer or COUNT 0x402; a buffer shorter
 * than 64 bytes, or than 64 + its data size, 0x107 "buffer is too small"; a
 * data size that is not a whole number of records 0x406 "invalid data
 * buffer"; else the data size / record size. */
TIDECORE_API uint32_t decod_getBufferCountRebuildProgress(const void *buffer, uint32_t bufferSize, uint32_t *count);
TIDECORE_API uint32_t decod_getBufferCountRebuildRemainingTime(const void *buffer, uint32_t bufferSize, uint32_t *count);
TIDECORE_API uint32_t decod_getBufferCountLdiProgress(const void *buffer, uint32_t bufferSize, uint32_t *count);
TIDECORE_API uint32_t decod_getBufferCountLdiRemainingTime(const void *buffer, uint32_t bufferSize, uint32_t *count);
TIDECORE_API uint32_t decod_getBufferCountSynchProgress(const void *buffer, uint32_t bufferSize, uint32_t *count);
TIDECORE_API uint32_t decode_getBufferCountSynchRemainingTime(const void *buffer, uint32_t bufferSize, uint32_t *count);
TIDECORE_API uint32_t decod_getBufferCountRCProgress(const void *buffer, uint32_t bufferSize, uint32_t *count);
TIDECORE_API uint32_t decod_getBufferCountRCRemainingTime(const void *buffer, uint32_t bufferSize, uint32_t *count);
TIDECORE_API uint32_t decod_getBufferCountSCProgress(const void *buffer, uint32_t bufferSize, uint32_t *count);

/* The low byte of an activity state: 0 "Inactive", 1 "Running", 2 "Aborted",
 * 3 "Paused", 4 "Auto-Paused", 16 "Queued", 17 "Queued-Paused", 18 "Yielded",
 * 19 "Completed", other "Unknown". */
TIDECORE_API const char *decod_getStringBGAState(uint32_t state);

/* The low byte: 0 "Rebuild", 1 "Transition", 2 "PDM", other "Unknown". */
TIDECORE_API const char *decod_getStringRebuildType(uint32_t type);

/* The low byte of a spare check state: 1 "Active", 2 "Healthy", 3 "Sick",
 * 4 "Not Checked", other "Unknown". */
TIDECORE_API const char *decod_getStringSCStatus(uint32_t status);

/* Schedule texts (the fields of a BgaScheduleRecord). */

/* A start time in minutes after midnight as "hh:mm". DST holds 16. Returns
 * the length. */
TIDECORE_API int decod_getStringBgaSchSt(char *dst, uint32_t startTime);

/* Recurrence type: 1 "Daily", 2 "Weekly", 3 "Monthly", other "Unknown". */
TIDECORE_API const char *decod_getStringBgaSchRec(uint32_t recurType);

/* The days of a weekly mask (bit 0 Sunday ... bit 6 Saturday) as "Sun,Tues,Sat"
 * (the day texts of decod_getStringWeekDay). DST holds 32. 0, or 0x2013
 * "invalid setting parameters" with DST unchanged when no day is set. */
TIDECORE_API uint32_t decod_getStringBgaSchDay(char *dst, uint32_t mask);

/* The months of a monthly mask (bit 0 January ... bit 11 December) as
 * "Jan,Apr,Jul". DST holds 48. 0, or 0x2013 with DST unchanged when no month
 * is set. */
TIDECORE_API uint32_t decod_getStringBgaSchMonth(char *dst, uint32_t mask);

/* 0 "Sun", 1 "Mon", 2 "Tues", 3 "Wed", 4 "Thur", 5 "Fri", 6 "Sat", other
 * "Unknown". */
TIDECORE_API const char *decod_getStringWeekDay(uint32_t day);

/* An ordinal: 0 "1st", 1 "2nd", 2 "3rd", 3 "4th", 4 "Last", other "Unknown". */
TIDECORE_API const char *decod_getStringWeekNo(uint32_t ordinal);

/* 0 "MediaPatrol", 1 "RedundancyCheck", 2 "BatteryRecondition",
 * 3 "SpareCheck", other "Unknown". */
TIDECORE_API const char *decod_getStringBgaSchType(uint32_t type);

/* The next schedule record of a BgaScheduleList of LISTLENGTH bytes whose
 * offset from the start of LIST is greater than AFTER (pass 0 for the first,
 * the offset of the record found for the next). The walk counts the records
 * of each type it takes and ends once every type has reached its count in
 * header bytes 43-48; a record of an unknown type, or one that does not fit
 * the list, is stepped over as 36 bytes. 0 with *RECORD set, or 0x100 "not
 * found" when no further record is there (at once for a list below 57
 * bytes); 0x402 for a null LIST or RECORD. */
TIDECORE_API uint32_t bgaschd_locateNextSchedule(const void *list, uint32_t listLength,
                                                 uint32_t after, const uint8_t **record);

TIDECORE_END_DECLS

#endif
