/* Enclosure calls: enclosure information, status and settings, batteries,
 * FRUs, locating and the system LEDs.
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
 * An enclosure request holds the enclosure id in byte 0 and the settings kind in
 * byte 1 (bytes 6-7 and 14 of the command block). */
#ifndef TIDECORE_I2_ENCLOSURE_H
#define TIDECORE_I2_ENCLOSURE_H

#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/result_buffer.h"

TIDECORE_BEGIN_DECLS

/* 0x0F00, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getEnclosureInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x0F01, from the device, 60 s, 1024 bytes. */
TIDECORE_API uint32_t i2_getEnclosureStatus(uint64_t device, uint32_t session, uint32_t id, void *buffer);

/* 0x0F02, no data, 60 s. */
TIDECORE_API uint32_t i2_locatePhyDrv(uint64_t device, uint32_t session, uint32_t id);

/* 0x0F03, from the device, 60 s, the caller's length; reqdata_checkReqParamGetEnclSettings;
 * enclosure request. */
TIDECORE_API uint32_t i2_getEnclosureSettings(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0F04, to the device, 60 s, the caller's length; reqdata_checkReqParamSetEnclSettings;
 * enclosure request. */
TIDECORE_API uint32_t i2_setEnclosureSettings_adv(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0F04, to the device, 60 s, the caller's length; reqdata_checkReqParamSetEnclSettings;
 * enclosure request. */
TIDECORE_API uint32_t i2_setEnclosureSettings(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0F05, no data, 10 s. */
TIDECORE_API uint32_t i2_startBatteryReconditioning(uint64_t device, uint32_t session, uint32_t id);

/* 0x0F06, from the device, 60 s, 320 bytes. */
TIDECORE_API uint32_t i2_getFRUInfo(uint64_t device, uint32_t session, uint32_t id, void *buffer);

/* 0x0F07, from the device, 10 s, 128 bytes. */
TIDECORE_API uint32_t i2_getBatteryInfo(uint64_t device, uint32_t session, uint32_t id, void *buffer);

/* 0x0F0B, to the device, 60 s, 320 bytes. */
TIDECORE_API uint32_t i2_setFRUInfo(uint64_t device, uint32_t session, uint32_t id, void *buffer);

/* 0x0F0C, no data, 60 s. */
TIDECORE_API uint32_t i2_stopLocateEnclosure(uint64_t device, uint32_t session, uint32_t id);

/* 0x0F0D, no data, 60 s. */
TIDECORE_API uint32_t i2_locateDiskArray(uint64_t device, uint32_t session, uint32_t id);

/* 0x0F0E, no data, 60 s. */
TIDECORE_API uint32_t i2_locateLogDrv(uint64_t device, uint32_t session, uint32_t id);

/* 0x0F0F, no data, 60 s. */
TIDECORE_API uint32_t i2_locateEnclosure(uint64_t device, uint32_t session, uint32_t id);

/* 0x0F10, no data, 10 s. */
TIDECORE_API uint32_t i2_locateFRU(uint64_t device, uint32_t session, uint32_t id);

/* 0x0F12, no data, 10 s. */
TIDECORE_API uint32_t i2_clearDDFOnPd(uint64_t device, uint32_t session, uint32_t id);

/* 0x0F17, from the device, 10 s, 128 bytes. */
TIDECORE_API uint32_t i2_getBatteryCapacity(uint64_t device, uint32_t session, uint32_t id, void *buffer);

/* 0x0F1E, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getSystemLEDResponse(uint64_t device, uint32_t session, void *buffer, uint32_t length);

TIDECORE_END_DECLS

#endif
