/* Subsystem and controller calls: the controller and subsystem information and
 * settings, date and time, maintenance mode, the clique, the error table, the
 * buzzer, the LCD panel, the UPS, unique command ids and the controller debug
 * dump.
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
#ifndef TIDECORE_I2_SUBSYSTEM_H
#define TIDECORE_I2_SUBSYSTEM_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/result_buffer.h"

TIDECORE_BEGIN_DECLS

/* 0x0105, from the device, 60 s, the caller's length. */
TIDECORE_API uint32_t i2_getUniqueCommandId(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x0106, no data, 60 s; the id travels in byte 4. */
TIDECORE_API uint32_t i2_releaseUniqueCommandId(uint64_t device, uint32_t session, uint32_t id);

/* 0x0301, from the device, 10 s, the caller's length; reqdata_checkReqParamCtrlInfo. */
TIDECORE_API uint32_t i2_getControllerInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x0301, from the device, 10 s, the caller's length; reqdata_checkReqParamCtrlInfo. */
TIDECORE_API uint32_t i2_win_getControllerInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x0302 (0x0315 for variant 1), from the device, 10 s, the caller's length;
 * reqdata_checkReqParamGetCtrlSettings. */
TIDECORE_API uint32_t i2_getControllerSettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x0303, to the device, 60 s, the caller's length; reqdata_checkReqParamSetCtrlSettings. */
TIDECORE_API uint32_t i2_setControllerSettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x0304, from the device, 10 s, 576 bytes. */
TIDECORE_API uint32_t i2_getSubsystemInfo(uint64_t device, uint32_t session, void *buffer);

/* 0x0305, from the device, 10 s, 320 bytes. */
TIDECORE_API uint32_t i2_getSubsystemSettings(uint64_t device, uint32_t session, void *buffer);

/* 0x0306, to the device, 10 s, 320 bytes. */
TIDECORE_API uint32_t i2_setSubsystemSettings(uint64_t device, uint32_t session, void *buffer);

/* 0x0307, from the device, 60 s, 80 bytes. */
TIDECORE_API uint32_t i2_getDateAndTime(uint64_t device, uint32_t session, void *buffer);

/* 0x0308, to the device, 60 s, 80 bytes. */
TIDECORE_API uint32_t i2_setDateAndTime(uint64_t device, uint32_t session, void *buffer);

/* 0x0311, to the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_setPowerScheduleSetting(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x0312, to the device, 10 s, the caller's length. The firmware command table does not hold this
 * opcode: always 0x410. */
TIDECORE_API uint32_t i2_getPowerScheduleSetting(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x0350, no data, 60 s. */
TIDECORE_API uint32_t i2_enterMaintenanceMode(uint64_t device, uint32_t session);

/* 0x0351, no data, 60 s. */
TIDECORE_API uint32_t i2_exitMaintenanceMode(uint64_t device, uint32_t session);

/* 0x0352, from the device, 10 s, the caller's length; a length below 168 gives 0x409 before any
 * other check. */
TIDECORE_API uint32_t i2_getCliqueInfo(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x0353, from the device, 10 s, the caller's length; a length below 192 gives 0x409 before any
 * other check. */
TIDECORE_API uint32_t i2_getCliqueSettings(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x0354, to the device, 10 s, 192 bytes. */
TIDECORE_API uint32_t i2_setCliqueSettings(uint64_t device, uint32_t session, void *buffer);

/* 0x0413, no data, 10 s. */
TIDECORE_API uint32_t i2_clearControllerCondition(uint64_t device, uint32_t session);

/* 0x1001, from the device, 10 s, 88 bytes. */
TIDECORE_API uint32_t i2_getErrorTable(uint64_t device, uint32_t session, void *buffer);

/* 0x1002, no data, 10 s. */
TIDECORE_API uint32_t i2_clearErrorTable(uint64_t device, uint32_t session);

/* 0x1100, no data, 60 s. */
TIDECORE_API uint32_t i2_turnOnBuzzer(uint64_t device, uint32_t session);

/* 0x1101, no data, 60 s. */
TIDECORE_API uint32_t i2_turnOffBuzzer(uint64_t device, uint32_t session);

/* 0x1104, from the device, 60 s, 72 bytes. */
TIDECORE_API uint32_t i2_getBuzzerStatus(uint64_t device, uint32_t session, void *buffer);

/* 0x1A12, to the device, 60 s, the caller's length. */
TIDECORE_API uint32_t i2_dumpCtrlDebugInfo(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x2001, from the device, 10 s, 80 bytes. */
TIDECORE_API uint32_t i2_getLCDInfo(uint64_t device, uint32_t session, void *buffer);

/* 0x2002, to the device, 10 s, 80 bytes. */
TIDECORE_API uint32_t i2_setLCDSettings(uint64_t device, uint32_t session, void *buffer);

/* 0x2101, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getUPSStatus(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x2102, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getUPSSettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x2103, to the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_setUPSSettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x2104, no data, 10 s. */
TIDECORE_API uint32_t i2_startUPSReconditioning(uint64_t device, uint32_t session, uint32_t id);

#pragma pack(push, 1)
/* The record of i2_getCurrentDeviceInterface (64 bytes). */
typedef struct DeviceInterfaceRecord {
    uint8_t di_au8Reserved0[34];
    char u8DeviceInterfaceString[30]; /* 34: "USB", "Thunderbolt", "Thunderbolt 3",
                                         "Thunderbolt 5" or "PCIe" */
} DeviceInterfaceRecord;
#pragma pack(pop)

/* How the host reaches the subsystem: "USB" through the USB bridge; else from
 * the product id of controller information page 0 (read with start 0, count
 * 1 into a 64 KiB work buffer; 0x101 when it cannot be made): high byte 0x43
 * or 0x45 "Thunderbolt 3" (product id 0x45DB "Thunderbolt 5"), 0x47 "PCIe",
 * any other "Thunderbolt". Client 0x1001, null record 0x402; a failed read
 * is returned with the record untouched. */
TIDECORE_API uint32_t i2_getCurrentDeviceInterface(uint64_t device, uint32_t session, DeviceInterfaceRecord *record);

#ifdef __cplusplus
static_assert(sizeof(DeviceInterfaceRecord) == 64, "DeviceInterfaceRecord is 64 bytes");
static_assert(offsetof(DeviceInterfaceRecord, u8DeviceInterfaceString) == 34, "");
#endif

TIDECORE_END_DECLS

#endif
