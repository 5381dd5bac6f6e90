/* Statistics calls: controller, logical and physical drive statistics and the
 * performance statistics.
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
 * Statistics requests are {u32 id, u32 count} (bytes 6-7 and 14). */
#ifndef TIDECORE_I2_STATISTICS_H
#define TIDECORE_I2_STATISTICS_H

#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/result_buffer.h"

TIDECORE_BEGIN_DECLS

/* 0x1200, to the device, 60 s, 0 bytes. */
TIDECORE_API uint32_t i2_resetStats(uint64_t device, uint32_t session);

/* 0x1203, from the device, 60 s, the caller's length; reqdata_checkReqParamCtrlStats; request {u32
 * id, u32 count}. */
TIDECORE_API uint32_t i2_getStatsController(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x1204, from the device, 60 s, the caller's length; reqdata_checkReqParamLogDrvStats; request
 * {u32 id, u32 count}. */
TIDECORE_API uint32_t i2_getStatsLogDrv(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x1206, from the device, 60 s, the caller's length; reqdata_checkReqParamPhyDrvStats; request
 * {u32 id, u32 count}. */
TIDECORE_API uint32_t i2_getStatsPhyDrv(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x1207, to the device, 60 s, 0 bytes. */
TIDECORE_API uint32_t i2_startPerformanceStats(uint64_t device, uint32_t session);

/* 0x1208, from the device, 60 s, the caller's length. */
TIDECORE_API uint32_t i2_getPerformanceStats(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x1209, from the device, 60 s, the caller's length. */
TIDECORE_API uint32_t i2_getPerformanceStatsExt(uint64_t device, uint32_t session, void *buffer, uint32_t length);

TIDECORE_END_DECLS

#endif
