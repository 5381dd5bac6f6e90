/* Association and clone calls: associations of logical drives and their
 * clones.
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
#ifndef TIDECORE_I2_CLONE_H
#define TIDECORE_I2_CLONE_H

#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/result_buffer.h"

TIDECORE_BEGIN_DECLS

/* 0x2201, to the device, 60 s, the caller's length. */
TIDECORE_API uint32_t i2_addAssociation(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x2202, to the device, 10 s, 0 bytes. */
TIDECORE_API uint32_t i2_delAssociation(uint64_t device, uint32_t session, uint32_t id);

/* 0x2203, to the device, 60 s, the caller's length. */
TIDECORE_API uint32_t i2_startClone(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x2204, to the device, 10 s, 0 bytes. */
TIDECORE_API uint32_t i2_stopClone(uint64_t device, uint32_t session, uint32_t id);

/* 0x2205, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getCloneProgress(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x2206, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getAssociationInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x2207, to the device, 10 s, 0 bytes. */
TIDECORE_API uint32_t i2_pauseClone(uint64_t device, uint32_t session, uint32_t id);

/* 0x2208, to the device, 10 s, 0 bytes. */
TIDECORE_API uint32_t i2_resumeClone(uint64_t device, uint32_t session, uint32_t id);

TIDECORE_END_DECLS

#endif
