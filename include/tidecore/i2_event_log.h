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

/* The event log reads: a run of 64-byte EventRecords behind the header, from
 * the log that request byte 8 names (1 runtime, 2 DDF, 4 NVRAM). The request
 * is {u32 start sequence number, u32 count, location}; the calls rewrite
 * start and count in place. Checks in order: client (0x1001), pointers
 * (0x402), for the first and last events the location statistics (their
 * code), then reqdata_checkReqParamGetEvents (0x20001 for a location, 0x107
 * for a length below 128); nothing is sent when one fails. The command is
 * 0x0704, from the device, 60 s, the caller's length: start in bytes 6-7
 * and count in bytes 8-9 (big-endian), the location in byte 14 (4, 2, else
 * 1). A send failure is logged once and returned unchanged.
 *
 * i2_getEvents reads COUNT records from the start sequence number. When
 * "i2apitest.conf" in the current folder sets "FakeEvent" to "TRUE" (any
 * case), it asks no device and writes one made-up record per loaded event
 * definition instead: start s (0 for 0xFFFFFFFF) is the first definition,
 * the count (10 for 0) is cut to the definitions; each record carries the
 * current time, the definition's id (bytes 8-11), code, class and severity,
 * its index as sequence number and device id 256 for class 29. Its buffer
 * check is the device road's (0x107 below 128 bytes); only records that fit
 * whole are written and the header's sizes count those. The event text
 * library's status error is returned as it is; without an image the buffer
 * stays untouched and the result is 0. */
TIDECORE_API uint32_t i2_getEvents(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* From the oldest event the log holds: start = its first sequence number,
 * the count cut to the number of events held. */
TIDECORE_API uint32_t i2_getFirstEvents(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* The run that ends with the newest event L: with F the first sequence
 * number and N the number held, a count c of N or more reads N from F;
 * otherwise from L - c + 1, or from L - c + 0x10001 when c is above L (the
 * run wraps past 65535), taken modulo 0x10000. */
TIDECORE_API uint32_t i2_getLastEvents(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x070E, to the device, 60 s, the caller's length. */
TIDECORE_API uint32_t i2_postSoftwareEvent(uint64_t device, uint32_t session, void *buffer, uint32_t length);

TIDECORE_END_DECLS

#endif
