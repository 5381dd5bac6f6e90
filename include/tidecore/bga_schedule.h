/* Background activity schedules as the schedule calls exchange them: one
 * BgaScheduleList buffer, a 56-byte header followed by the records, with its
 * byte length passed beside it. Little-endian, packed. */
#ifndef TIDECORE_BGA_SCHEDULE_H
#define TIDECORE_BGA_SCHEDULE_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* Schedule types, the type byte of a record. */
#define BGA_SCHEDULE_MP 0u    /* media patrol */
#define BGA_SCHEDULE_RC 1u    /* redundancy check */
#define BGA_SCHEDULE_BRC 2u   /* battery reconditioning */
#define BGA_SCHEDULE_SC 3u    /* spare check */
#define BGA_SCHEDULE_PSON 4u  /* power-on time */
#define BGA_SCHEDULE_PSOFF 5u /* power-off time */
#define BGA_SCHEDULE_TYPES 6u
#define BGA_SCHEDULE_ALL 255u

#define BGA_SCHEDULE_LIST_HEADER_SIZE 56u
#define BGA_SCHEDULE_RECORD_SIZE 36u
/* An RC record is 40 + 2n bytes for n logical drives, never below 44. */
#define BGA_SCHEDULE_RC_FIXED_SIZE 40u
#define BGA_SCHEDULE_RC_MIN_SIZE 44u

#pragma pack(push, 1)

/* One schedule. An RC record goes on past byte 36 (BgaRcScheduleTail). */
typedef struct BgaScheduleRecord {
    uint8_t bsr_u8Type;           /* 0: BGA_SCHEDULE_... */
    uint8_t bsr_u8Index;          /* 1: RC: position in the RC list (255 in a record added) */
    uint8_t bsr_au8Reserved2[6];
    uint8_t bsr_u8Enabled;        /* 8: 1 yes */
    uint8_t bsr_u8RecurType;      /* 9: 0 once, 1 daily, 2 weekly, 3 monthly */
    uint16_t bsr_u16StartTime;    /* 10: minutes after midnight */
    uint32_t bsr_u32Duration;     /* 12 */
    union {
        struct {
            uint8_t bsr_u8RecurInterval; /* 16: daily and weekly */
            uint8_t bsr_u8RecurWeekMask; /* 17: weekly: bit 0 Sunday ... bit 6 Saturday */
        } bsr_sDaysOrWeeks;
        uint16_t bsr_u16RecurMonthMask;  /* 16: monthly: bit 0 January ... bit 11 December */
    } bsr_uRecur;
    uint8_t bsr_u8RecurDayPattern; /* 18: monthly: 0 day of month, 1 ordinal weekday */
    uint8_t bsr_u8Reserved19;
    uint8_t bsr_u8RecurDayOrOrdinal; /* 20: day of month, or 0 first ... 4 last */
    uint8_t bsr_u8RecurDayOfWeek;    /* 21: 0 Sunday ... 6 Saturday */
    uint8_t bsr_au8Reserved22[2];
    uint8_t bsr_u8RecurEndType;      /* 24: 0 not set, 1 no end, 2 after a count, 3 at a date */
    uint8_t bsr_u8RecurCount;        /* 25 */
    uint8_t bsr_au8Reserved26[2];
    uint8_t bsr_u8StartDateDay;      /* 28 */
    uint8_t bsr_u8StartDateMonth;    /* 29 */
    uint16_t bsr_u16StartDateYear;   /* 30 */
    uint8_t bsr_u8EndDateDay;        /* 32 */
    uint8_t bsr_u8EndDateMonth;      /* 33 */
    uint16_t bsr_u16EndDateYear;     /* 34 */
} BgaScheduleRecord;

/* The part of an RC record behind the common 36 bytes. */
typedef struct BgaRcScheduleTail {
    uint8_t brt_u8AutoFix;           /* 36: 1 yes */
    uint8_t brt_u8Pause;             /* 37: 1 yes */
    uint16_t brt_u16NumLogicalDrive; /* 38: n; 0 covers every logical drive */
    /* 40: n u16 logical drive ids */
} BgaRcScheduleTail;

typedef struct BgaScheduleList {
    char bsl_acWwn[32];             /* 0: subsystem WWN text, NUL-terminated */
    uint8_t bsl_au8Scheduled[6];    /* 32: per type: scheduled (the RC count for RC) */
    uint8_t bsl_au8MaxSchedules[4]; /* 38: maxima of MP, RC, BRC, SC */
    uint8_t bsl_u8Filled;           /* 42: 1 on output */
    uint8_t bsl_au8Count[6];        /* 43: records of each type in this buffer */
    uint8_t bsl_au8Reserved49[7];
    /* 56: the records */
} BgaScheduleList;

#pragma pack(pop)

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(BgaScheduleRecord) == BGA_SCHEDULE_RECORD_SIZE);
static_assert(offsetof(BgaScheduleRecord, bsr_u16StartTime) == 10);
static_assert(offsetof(BgaScheduleRecord, bsr_uRecur) == 16);
static_assert(offsetof(BgaScheduleRecord, bsr_u8RecurDayPattern) == 18);
static_assert(offsetof(BgaScheduleRecord, bsr_u8RecurEndType) == 24);
static_assert(offsetof(BgaScheduleRecord, bsr_u16StartDateYear) == 30);
static_assert(offsetof(BgaScheduleRecord, bsr_u16EndDateYear) == 34);
static_assert(sizeof(BgaRcScheduleTail) == BGA_SCHEDULE_RC_FIXED_SIZE - BGA_SCHEDULE_RECORD_SIZE);
static_assert(sizeof(BgaScheduleList) == BGA_SCHEDULE_LIST_HEADER_SIZE);
static_assert(offsetof(BgaScheduleList, bsl_u8Filled) == 42);
static_assert(offsetof(BgaScheduleList, bsl_au8Count) == 43);
#else
_Static_assert(sizeof(BgaScheduleRecord) == BGA_SCHEDULE_RECORD_SIZE, "36-byte record");
_Static_assert(sizeof(BgaScheduleList) == BGA_SCHEDULE_LIST_HEADER_SIZE, "56-byte header");
#endif

#endif
