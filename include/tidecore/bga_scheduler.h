/* The background-activity scheduler: the schedules the library keeps on the
 * host for each subsystem, in the file bgasetting.xml of the group folder's
 * "apache2/conf/" ("/root" of the fixed path table when there is no group
 * folder), keyed by the subsystem's WWN text at the start of the caller's
 * BgaScheduleList (bga_schedule.h).
 *
 * Every operation reads the subsystem's part of the file and, for add, delete
 * and modify, writes it back: the whole read-change-write holds an advisory
 * lock on the file, and the new file is written to a temporary file in the
 * same folder and renamed over the old one, so two processes never lose
 * each other's schedules and a reader never sees half a file. A file that
 * does not parse is never written (0x80000); an empty file counts as a
 * missing one. The folder is not made.
 *
 * What the file holds is bounded as it is read: at most 4 RC schedules and
 * 256 logical drive ids per RC schedule, at most 1 schedule of each other
 * type. The scheduler argument of the schedule operations is not used (the
 * schedule calls pass none); their log lines go to its error handler, else
 * to the storage client's. */
#ifndef TIDECORE_BGA_SCHEDULER_H
#define TIDECORE_BGA_SCHEDULER_H

#include <stdint.h>

#include "tidecore/bga_schedule.h"
#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* Most RC schedules of a subsystem, and most logical drive ids of one. */
#define BGA_SCHEDULE_MAX_RC 4u
#define BGA_SCHEDULE_MAX_RC_DRIVES 256u

typedef struct BgaScheduler BgaScheduler;

/* Makes a scheduler that holds the error handler of PARAMETERS[3] (an
 * ErrorHandler *, may be null) and a mutex. 0x106 for a null argument, 0x101
 * without memory, 0x105 when the mutex cannot be made. */
TIDECORE_API uint32_t bgas_createBGAScheduler(BgaScheduler **scheduler, void *const *parameters);

/* Clears *SCHEDULER and frees the scheduler; 0x106 for a null argument or
 * object. */
TIDECORE_API uint32_t bgas_destroyBGAScheduler(BgaScheduler **scheduler);

/* Fills LIST for the WWN at its start with the schedules of TYPE (0-5, or
 * 255 for all): the header's bytes 32-48, then BRC, MP, SC, PSOn and PSOff
 * (36 bytes each) and the RC records in list order, each with its position in
 * byte 1. *LENGTH is the room on input and the bytes used on output. 0, 0x106
 * for a null list or length, 0x107 when the next record does not fit (*LENGTH
 * then says how much was filled), or the file's code. */
TIDECORE_API uint32_t bgas_getBGASchedules(BgaScheduler *scheduler, uint8_t type, BgaScheduleList *list,
                                           uint32_t *length);

/* Adds the record at byte 56 of LIST (LENGTH bytes: at least the header and
 * the record; an RC record of at most 256 drives), for the counts of bytes
 * 43-48 (the record's own type counts at least 1). 0x40000 when an MP, BRC
 * or SC schedule of a type asked for exists, or the RC, PSOn or PSOff maximum
 * of the file would be passed (never more than 4 RC); 0x40010 when an RC
 * schedule shares a logical drive with one in the file (no drives: all);
 * 0x106 for a short list; the file's code. */
TIDECORE_API uint32_t bgas_addBGASchedules(BgaScheduler *scheduler, BgaScheduleList *list, uint32_t length);

/* Deletes the schedule of the type of the record at byte 56 (RC: the one at
 * the position of byte 57; the later ones move up). 0x40001 when there is
 * none; 0x106 for a list below 92 bytes; the file's code. */
TIDECORE_API uint32_t bgas_deleteBGASchedules(BgaScheduler *scheduler, BgaScheduleList *list, uint32_t length);

/* Replaces the schedule of the type of the record at byte 56 (a type
 * without a schedule stays without one; RC: the one at the position of byte
 * 57, else 0x40001, checked for shared drives against the others, 0x40010).
 * A type above 5 changes nothing. 0x106 for a list below 92 bytes (or an RC
 * record longer than LENGTH holds); the file's code. */
TIDECORE_API uint32_t bgas_modifyBGASchedules(BgaScheduler *scheduler, BgaScheduleList *list, uint32_t length);

/* Not implemented: 0x109. */
TIDECORE_API uint32_t bgas_saveBGASchedules(BgaScheduler *scheduler);
TIDECORE_API uint32_t bgas_restoreBGASchedules(BgaScheduler *scheduler);

TIDECORE_END_DECLS

#endif
