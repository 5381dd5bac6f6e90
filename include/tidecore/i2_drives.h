/* Drive, disk array and spare calls: physical drives, logical drives, disk
 * arrays and spares, missing drives, array transport, the bad block lists and
 * SMART information.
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
#ifndef TIDECORE_I2_DRIVES_H
#define TIDECORE_I2_DRIVES_H

#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/result_buffer.h"

TIDECORE_BEGIN_DECLS

/* 0x0402, from the device, 120 s, the caller's length; reqdata_checkReqParamSpareInfo; a count
 * above 255 travels as 255. */
TIDECORE_API uint32_t i2_getSpareInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x0402, from the device, 120 s, the caller's length; reqdata_checkReqParamAllSpareInfo; asks
 * from the first spare id for the most spares. */
TIDECORE_API uint32_t i2_getAllSpareInfo(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x040F, to the device, 120 s, the caller's length; reqdata_checkReqParamSpareAdd; BUFFER is
 * the spare list {u32 n, u32 reserved, SpareAddEntry[n]} of LENGTH bytes, sent as it stands
 * (a spare id of SPARE_ID_AUTO lets the controller choose). The command table marks the
 * opcode for the configuration lock. */
TIDECORE_API uint32_t i2_addSpare(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x0410, to the device, 120 s, the caller's length; BUFFER is a ResultBufferHeader followed
 * by spare records in the layout of the spare query (SpareInfoRecord: spare id at 32, type at
 * 40, the count of dedicated arrays at 48 and their u32 ids from 116), each of which replaces
 * the settings of the spare it names. The request's start id and count name the spares. */
TIDECORE_API uint32_t i2_setSpareDriveSettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* Deletes the spares of LIST {u32 n, u32 spare ids[n]} of LISTSIZE bytes in order
 * (reqdata_checkReqParamSpareDel first): one 0x0401, no data, 120 s, per spare (bytes 6-7 the
 * spare id, byte 14 = 1), the command that deletes a disk array, whose ids lie below the first
 * spare id. The first failure ends the call; spares deleted before it stay deleted. */
TIDECORE_API uint32_t i2_delSpare(uint64_t device, uint32_t session, void *list, uint32_t listSize);

/* Not supported, as i2_delAllDiskArray: 0x104, nothing is sent. */
TIDECORE_API uint32_t i2_delAllSpare(uint64_t device, uint32_t session);

/* 0x0405, from the device, 120 s, the caller's length; reqdata_checkReqParamGetArrayInfo. */
TIDECORE_API uint32_t i2_getDiskArrayInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x0406, from the device, 120 s, the caller's length; reqdata_checkReqParamGetArraySettings. */
TIDECORE_API uint32_t i2_getDiskArraySettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x0407, to the device, 120 s, the caller's length; reqdata_checkReqParamSetArraySettings. */
TIDECORE_API uint32_t i2_setDiskArraySettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x0408, from the device, 10 s, the caller's length; reqdata_checkReqParamPhyDrvInfo. */
TIDECORE_API uint32_t i2_getPhyDrvInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x0408, from the device, 10 s, the caller's length; reqdata_checkReqParamPhyDrvInfo. The
 * physical drive information pages of the drives from the request's start id, as
 * i2_getPhyDrvInfo reads them; the drives that serve as SSD cache are those whose media type
 * (page 0, byte 192) is 2. */
TIDECORE_API uint32_t i2_getSSDCacheInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x0409 (0x0418 for variant 1), from the device, 10 s, the caller's length;
 * reqdata_checkReqParamGetPDSettings. */
TIDECORE_API uint32_t i2_getPhyDrvSettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x040A, to the device, 60 s, the caller's length; reqdata_checkReqParamSetPDSettings. */
TIDECORE_API uint32_t i2_setPhyDrvSettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x040B, from the device, 10 s, the caller's length; reqdata_checkReqParamLogDrvInfo. */
TIDECORE_API uint32_t i2_getLogDrvInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x040C, from the device, 60 s, the caller's length; reqdata_checkReqParamGetLDSettings. */
TIDECORE_API uint32_t i2_getLogDrvSettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x040D, to the device, 60 s, the caller's length; reqdata_checkReqParamSetLDSettings. */
TIDECORE_API uint32_t i2_setLogDrvSettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x040E, from the device, 10 s, 17168 bytes. */
TIDECORE_API uint32_t i2_getMissingPhyDrvInfo(uint64_t device, uint32_t session, void *buffer);

/* 0x0414, to the device, 120 s, 0 bytes. */
TIDECORE_API uint32_t i2_prepareArrayForTransport(uint64_t device, uint32_t session, uint32_t id);

/* 0x0415, to the device, 120 s, 0 bytes. */
TIDECORE_API uint32_t i2_cancelArrayForTransport(uint64_t device, uint32_t session, uint32_t id);

/* 0x1500, from the device, 60 s, the caller's length. */
TIDECORE_API uint32_t i2_getBbmDefectList(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1501, no data, 60 s. */
TIDECORE_API uint32_t i2_clearBbmDefectList(uint64_t device, uint32_t session, uint32_t id);

/* 0x1903, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getSMARTInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

TIDECORE_END_DECLS

#endif
