/* Initiator and LUN mapping calls: the initiator list and the LUN mapping
 * tables.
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
 * List requests are {u32 start index, u32 count} (bytes 6-7 and 14). */
#ifndef TIDECORE_I2_LUN_MAPPING_H
#define TIDECORE_I2_LUN_MAPPING_H

#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/result_buffer.h"

TIDECORE_BEGIN_DECLS

/* 0x0B00, from the device, 10 s, the caller's length; reqdata_checkReqParamGetInitiator; request
 * {u32 id, u32 count}. */
TIDECORE_API uint32_t i2_getInitiatorList(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0B01, to the device, 10 s, 336 bytes. */
TIDECORE_API uint32_t i2_addInitiator(uint64_t device, uint32_t session, void *buffer);

/* 0x0B02, to the device, 10 s, 0 bytes. */
TIDECORE_API uint32_t i2_delInitiator(uint64_t device, uint32_t session, uint32_t id);

/* 0x0B03, from the device, 10 s, the caller's length; reqdata_checkReqParamGetLMM; request {u32
 * id, u32 count}. */
TIDECORE_API uint32_t i2_getLMMTable(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0B04, to the device, 10 s, the caller's length; reqdata_checkReqParamAddLMM. */
TIDECORE_API uint32_t i2_addLMMEntry(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x0B05, to the device, 10 s, the caller's length; reqdata_checkReqParamAddLMM. */
TIDECORE_API uint32_t i2_setLMMEntry(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x0B06, to the device, 10 s, 0 bytes. */
TIDECORE_API uint32_t i2_delLMMEntry(uint64_t device, uint32_t session, uint32_t id);

/* 0x0B07, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getSCSILMMTable(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x0B09, to the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_setSCSILMMTable(uint64_t device, uint32_t session, void *buffer, uint32_t length);

TIDECORE_END_DECLS

#endif
