/* Background activity calls: media patrol, logical drive initialisation,
 * rebuild, synchronisation, redundancy check and spare check.
 *
 * Each call is one firmware command: it checks the client (0x1001) and its
 * pointers (0x402), takes the controller's cached limits where it needs them
 * (their code), sizes the request to the caller's buffer with its request
 * check (its code) and sends; nothing is sent when a check fails. The result
 * of the communication layer is returned unchanged.
 *
 * DEVICE and SESSION name the controller and the caller's session. Queries
 * and settings writes take a request record, the caller's buffer and its
 * length; the reply, or the data sent, is a 64-byte ResultBufferHeader
 * followed by the records (the decoders read them). Fixed-size calls take a
 * buffer of the size named. ID names the object of the call (bytes 6-7 of
 * the command block). An ObjectQueryRequest travels as its start id (bytes
 * 6-7), the low byte of its page code (byte 8) and of its count (byte 14).
 * Each call's line gives its opcode, data direction, time-out and transfer
 * length, capped at 65535 bytes.
 *
 * Background activity calls log an error line naming the call when the send
 * fails, and a firmware error with completion status 2 and ASCQ 0x51 becomes
 * 0x10000 "the background activity is not running".
 *
 * Progress requests are {u32 id} (0xFFFFFFFF: all) or, for rebuilds, {u32 disk
 * array id, u32 drive sequence number}; the ids travel in bytes 6-7 and 8-9. */
#ifndef TIDECORE_I2_BACKGROUND_H
#define TIDECORE_I2_BACKGROUND_H

#include <stdint.h>

#include "tidecore/bga_schedule.h"
#include "tidecore/export.h"
#include "tidecore/result_buffer.h"

TIDECORE_BEGIN_DECLS

/* 0x0501, no data, 60 s; background activity. */
TIDECORE_API uint32_t i2_startMediaPatrol(uint64_t device, uint32_t session);

/* 0x0502, no data, 60 s; background activity. */
TIDECORE_API uint32_t i2_stopMediaPatrol(uint64_t device, uint32_t session);

/* 0x0503, no data, 60 s; background activity. */
TIDECORE_API uint32_t i2_pauseMediaPatrol(uint64_t device, uint32_t session);

/* 0x0504, no data, 60 s; background activity. */
TIDECORE_API uint32_t i2_resumeMediaPatrol(uint64_t device, uint32_t session);

/* 0x0505, from the device, 60 s, the caller's length; reqdata_checkReqParamMediaPatrolProgress;
 * background activity. */
TIDECORE_API uint32_t i2_getMediaPatrolProgress(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x0508, from the device, 300 s, the caller's length; reqdata_checkReqParamMediaPatrolProgress;
 * background activity. The firmware command table does not hold this opcode: always 0x410. */
TIDECORE_API uint32_t i2_getMediaPatrolRemainingTime(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x0601, no data, 60 s; background activity. REQUEST of REQUESTLENGTH bytes is the
 * request of reqdata_checkReqParamLdiStart: u32 logical drive id at byte 0, u16 pattern length
 * at byte 22 (cut to 512), the pattern from byte 534. With a pattern the call sends 0x0606
 * instead, the pattern length in bytes 8-9 and, to the device, a 64-byte header (both sizes =
 * the pattern length) followed by the pattern; 0x101 when that buffer cannot be made. */
TIDECORE_API uint32_t i2_startLogDrvInit(uint64_t device, uint32_t session, void *request, uint32_t requestLength);

/* 0x0602, no data, 60 s; reqdata_checkReqParamLdiOther; request {u32 logical drive id}; background
 * activity. */
TIDECORE_API uint32_t i2_stopLogDrvInit(uint64_t device, uint32_t session, const void *request);

/* 0x0603, no data, 60 s; reqdata_checkReqParamLdiOther; request {u32 logical drive id}; background
 * activity. */
TIDECORE_API uint32_t i2_pauseLogDrvInit(uint64_t device, uint32_t session, const void *request);

/* 0x0604, no data, 60 s; reqdata_checkReqParamLdiOther; request {u32 logical drive id}; background
 * activity. */
TIDECORE_API uint32_t i2_resumeLogDrvInit(uint64_t device, uint32_t session, const void *request);

/* 0x0605, from the device, 60 s, the caller's length; reqdata_checkReqParamLdiProgress; request
 * {u32 id, or all}; background activity. */
TIDECORE_API uint32_t i2_getLogDrvInitProgress(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0608, from the device, 300 s, the caller's length; reqdata_checkReqParamLdiProgress; request
 * {u32 id, or all}; background activity. The firmware command table does not hold this opcode:
 * always 0x410. */
TIDECORE_API uint32_t i2_getLogDrvInitRemainingTime(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0801, no data, 60 s; reqdata_checkReqParamRebuildControl; request {u32 disk array id, u32
 * drive sequence number, u32 physical drive id}; background activity. Array and sequence travel
 * in bytes 6-7 and 8-9 as for the other rebuild controls; the drive id is checked and does not
 * travel. */
TIDECORE_API uint32_t i2_startRebuild(uint64_t device, uint32_t session, const void *request);

/* 0x0802, no data, 60 s; reqdata_checkReqParamRebuildControl; request {u32 disk array id, u32
 * drive sequence number, u32 physical drive id}; background activity. */
TIDECORE_API uint32_t i2_stopRebuild(uint64_t device, uint32_t session, const void *request);

/* 0x0803, no data, 60 s; reqdata_checkReqParamRebuildControl; request {u32 disk array id, u32
 * drive sequence number, u32 physical drive id}; background activity. */
TIDECORE_API uint32_t i2_pauseRebuild(uint64_t device, uint32_t session, const void *request);

/* 0x0804, no data, 60 s; reqdata_checkReqParamRebuildControl; request {u32 disk array id, u32
 * drive sequence number, u32 physical drive id}; background activity. */
TIDECORE_API uint32_t i2_resumeRebuild(uint64_t device, uint32_t session, const void *request);

/* 0x0805, from the device, 60 s, the caller's length; reqdata_checkReqParamRebuildProgress;
 * request {u32 disk array id, u32 drive sequence number}; background activity. */
TIDECORE_API uint32_t i2_getRebuildProgress(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0808, from the device, 300 s, the caller's length; reqdata_checkReqParamRebuildProgress;
 * request {u32 disk array id, u32 drive sequence number}; background activity. The firmware
 * command table does not hold this opcode: always 0x410. */
TIDECORE_API uint32_t i2_getRebuildRemainingTime(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0901, no data, 60 s; reqdata_checkReqParamLdsStart; request {u32 logical drive id}; background
 * activity. */
TIDECORE_API uint32_t i2_startLogDrvSynch(uint64_t device, uint32_t session, const void *request);

/* 0x0902, no data, 60 s; reqdata_checkReqParamLdsStop; request {u32 logical drive id}; background
 * activity. */
TIDECORE_API uint32_t i2_stopLogDrvSynch(uint64_t device, uint32_t session, const void *request);

/* 0x0903, no data, 60 s; reqdata_checkReqParamLdsPause; request {u32 logical drive id}; background
 * activity. */
TIDECORE_API uint32_t i2_pauseLogDrvSynch(uint64_t device, uint32_t session, const void *request);

/* 0x0904, no data, 60 s; reqdata_checkReqParamLdsResume; request {u32 logical drive id};
 * background activity. */
TIDECORE_API uint32_t i2_resumeLogDrvSynch(uint64_t device, uint32_t session, const void *request);

/* 0x0905, from the device, 60 s, the caller's length; reqdata_checkReqParamLdsProgress; request
 * {u32 id, or all}; background activity. */
TIDECORE_API uint32_t i2_getLogDrvSynchProgress(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0908, from the device, 300 s, the caller's length; reqdata_checkReqParamLdsProgress; request
 * {u32 id, or all}; background activity. The firmware command table does not hold this opcode:
 * always 0x410. */
TIDECORE_API uint32_t i2_getLogDrvSynchRemainingTime(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0C01, no data, 60 s; reqdata_checkReqParamRcOther; request {u32 logical drive id, u8 option,
 * u8 option}; background activity. */
TIDECORE_API uint32_t i2_startRedundancyCheck(uint64_t device, uint32_t session, const void *request);

/* 0x0C02, no data, 60 s; reqdata_checkReqParamRcOther; request {u32 logical drive id}; background
 * activity. */
TIDECORE_API uint32_t i2_stopRedundancyCheck(uint64_t device, uint32_t session, const void *request);

/* 0x0C03, no data, 60 s; reqdata_checkReqParamRcOther; request {u32 logical drive id}; background
 * activity. */
TIDECORE_API uint32_t i2_pauseRedundancyCheck(uint64_t device, uint32_t session, const void *request);

/* 0x0C04, no data, 60 s; reqdata_checkReqParamRcOther; request {u32 logical drive id}; background
 * activity. */
TIDECORE_API uint32_t i2_resumeRedundancyCheck(uint64_t device, uint32_t session, const void *request);

/* 0x0C05, from the device, 60 s, the caller's length; reqdata_checkReqParamRcProgress; request
 * {u32 id, or all}; background activity. */
TIDECORE_API uint32_t i2_getRedundancyCheckProgress(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0C08, from the device, 300 s, the caller's length; reqdata_checkReqParamRcProgress; request
 * {u32 id, or all}; background activity. The firmware command table does not hold this opcode:
 * always 0x410. */
TIDECORE_API uint32_t i2_getRedundancyCheckRemainingTime(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x1301, no data, 60 s; background activity; spare id between the first and last, or 0xFFFF (else
 * 0x4045). */
TIDECORE_API uint32_t i2_startSpareCheck(uint64_t device, uint32_t session, uint32_t id);

/* 0x1305, from the device, 60 s, the caller's length; reqdata_checkReqParamSpareCheckProgress;
 * request {u32 id, or all}; background activity. */
TIDECORE_API uint32_t i2_getSpareCheckProgress(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* The schedule calls: the host-side schedule store (bga_scheduler.h) for the
 * subsystem of DEVICE. Each checks the client (0x1001) and LIST (0x402),
 * reads the device's discovery record (its error is returned, LIST left as it
 * was) and writes the subsystem's WWN text (at most 31 characters and a NUL)
 * into the first 32 bytes of LIST; the store's result follows. SESSION is
 * not used by the store. */

/* bgas_getBGASchedules for TYPE (0-5, 255 all); *LENGTH in and out. */
TIDECORE_API uint32_t i2_getBGASchedule(uint64_t device, uint32_t session, uint8_t type, BgaScheduleList *list,
                                        uint32_t *length);

/* bgas_addBGASchedules. */
TIDECORE_API uint32_t i2_addBGASchedule(uint64_t device, uint32_t session, BgaScheduleList *list, uint32_t length);

/* bgas_deleteBGASchedules; when byte 47 (the power-on count) is 1, an
 * all-zero power schedule (off) is sent first with
 * i2_setPowerScheduleSetting (80 bytes), whatever that gives. */
TIDECORE_API uint32_t i2_deleteBGASchedule(uint64_t device, uint32_t session, BgaScheduleList *list, uint32_t length);

/* bgas_modifyBGASchedules. */
TIDECORE_API uint32_t i2_modifyBGASchedule(uint64_t device, uint32_t session, BgaScheduleList *list, uint32_t length);

/* 0x1405, from the device, 60 s, the caller's length; reqdata_checkReqParamGetMigrationProg;
 * request {u32 disk array id, or all, u32 count}: 160-byte migration progress records from
 * byte 64 (decod_getBufferCountMigrationProg). */
TIDECORE_API uint32_t i2_getMigrationProgress(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

TIDECORE_END_DECLS

#endif
