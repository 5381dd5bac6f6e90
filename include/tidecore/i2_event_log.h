/* Event log calls: clearing the event log, the event information, the location
 * statistics and software events.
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
 * length, capped at 65535 bytes. */
#ifndef TIDECORE_I2_EVENT_LOG_H
#define TIDECORE_I2_EVENT_LOG_H

#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/result_buffer.h"

TIDECORE_BEGIN_DECLS

/* 0x0701, no data, 60 s. */
TIDECORE_API uint32_t i2_clearEventLog(uint64_t device, uint32_t session);

/* 0x0705, from the device, 60 s, the caller's length; reqdata_checkReqParamGetEventInfo. */
TIDECORE_API uint32_t i2_getEventInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x0708, no data, 60 s. */
TIDECORE_API uint32_t i2_resetEventInfo(uint64_t device, uint32_t session);

/* 0x0709, to the device, 60 s, the caller's length; reqdata_checkReqParamSetEventInfo. */
TIDECORE_API uint32_t i2_setEventInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x070C, from the device, 60 s, the caller's length; the event location in request byte 8. */
TIDECORE_API uint32_t i2_getEventLocationStats(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x070E, to the device, 60 s, the caller's length. */
TIDECORE_API uint32_t i2_postSoftwareEvent(uint64_t device, uint32_t session, void *buffer, uint32_t length);

TIDECORE_END_DECLS

#endif
