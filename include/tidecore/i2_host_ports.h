/* Host port calls: Fibre Channel, parallel SCSI and SAS host ports, the SAS
 * topology and zoning.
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
 * A Fibre Channel request holds the port in byte 0 and the kind in byte 1
 * (bytes 6-7 and 8 of the command block). */
#ifndef TIDECORE_I2_HOST_PORTS_H
#define TIDECORE_I2_HOST_PORTS_H

#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/result_buffer.h"

TIDECORE_BEGIN_DECLS

/* 0x1601, from the device, 20 s, the caller's length; reqdata_checkReqParamFCGetInfo; Fibre
 * Channel request. */
TIDECORE_API uint32_t i2_FCGetNodeInfo(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x1601, from the device, 20 s, the caller's length; reqdata_checkReqParamFCGetInfo; Fibre
 * Channel request. */
TIDECORE_API uint32_t i2_FCGetPortInfo(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x1601, from the device, 20 s, the caller's length; reqdata_checkReqParamFCGetInfo; Fibre
 * Channel request. */
TIDECORE_API uint32_t i2_FCGetPortStatistic(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x1601, from the device, 20 s, the caller's length; reqdata_checkReqParamFCGetInfo; Fibre
 * Channel request. */
TIDECORE_API uint32_t i2_FCGetPortSFP(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x1601, from the device, 20 s, the caller's length; reqdata_checkReqParamFCGetPortInfo; Fibre
 * Channel request. */
TIDECORE_API uint32_t i2_FCGetPortInformation(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x1602, from the device, 20 s, the caller's length; reqdata_checkReqParamFCGetSetting; Fibre
 * Channel request. */
TIDECORE_API uint32_t i2_FCGetPortSetting(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x1603, to the device, 60 s, the caller's length; reqdata_checkReqParamFCGetSetting; Fibre
 * Channel request. */
TIDECORE_API uint32_t i2_FCSetPortSetting(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x1604, from the device, 20 s, the caller's length; reqdata_checkReqParamFCGetLoggedInDevice;
 * Fibre Channel request. */
TIDECORE_API uint32_t i2_FCGetPortLoggedInDevices(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x1605, from the device, 20 s, the caller's length; reqdata_checkReqParamFCGetInitiatorList;
 * Fibre Channel request. */
TIDECORE_API uint32_t i2_FCGetInitiatorList(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x1701, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getSCSIPortInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1702, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getSCSIPortSettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1703, to the device, 10 s, 128 bytes. */
TIDECORE_API uint32_t i2_setSCSIPortSettings(uint64_t device, uint32_t session, uint32_t id, void *buffer);

/* 0x1704, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getSCSIPortStats(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1710, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getSCSITargetInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1711, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getSCSITargetSettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1712, to the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_setSCSITargetSettings(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1713, from the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_getSCSITargetStat(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1720, to the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_ClearSCSITargetStat(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1801, from the device, 10 s, 65535 bytes. */
TIDECORE_API uint32_t i2_getSASTopology(uint64_t device, uint32_t session, void *buffer);

/* 0x1802, from the device, 10 s, 65535 bytes. */
TIDECORE_API uint32_t i2_getSASSMPDiscoverInfo(uint64_t device, uint32_t session, uint32_t id, void *buffer);

/* 0x1803, from the device, 10 s, 65535 bytes. */
TIDECORE_API uint32_t i2_getSASPHYErrorLog(uint64_t device, uint32_t session, uint32_t id, void *buffer);

/* 0x1804, no data, 60 s. */
TIDECORE_API uint32_t i2_SASPHYControl(uint64_t device, uint32_t session, uint32_t id);

/* 0x1805, from the device, 10 s, 65535 bytes. */
TIDECORE_API uint32_t i2_getSASC2CPortPHYErrorLog(uint64_t device, uint32_t session, uint32_t id, void *buffer);

/* 0x1806, no data, 60 s. */
TIDECORE_API uint32_t i2_SASC2CPortPHYControl(uint64_t device, uint32_t session, uint32_t id);

/* 0x1B01, from the device, 20 s, the caller's length. */
TIDECORE_API uint32_t i2_getSASHostPortInfo(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1B01, from the device, 20 s, the caller's length. */
TIDECORE_API uint32_t i2_getSASHostPortStatistics(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1B02, from the device, 20 s, the caller's length. */
TIDECORE_API uint32_t i2_getSASHostPortSetting(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1B03, to the device, 60 s, the caller's length. */
TIDECORE_API uint32_t i2_setSASHostPortSetting(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1B04, from the device, 20 s, the caller's length. */
TIDECORE_API uint32_t i2_getSASInitiatorList(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1B05, from the device, 20 s, the caller's length. */
TIDECORE_API uint32_t i2_getSASHostPHYStatistics(uint64_t device, uint32_t session, ObjectQueryRequest *request, void *buffer, uint32_t length);

/* 0x1C01, no data, 20 s. */
TIDECORE_API uint32_t i2_clearSASHostPortStatistics(uint64_t device, uint32_t session, uint32_t id);

/* 0x1E03, from the device, 10 s, 65535 bytes. */
TIDECORE_API uint32_t i2_getSlotWWNMapping(uint64_t device, uint32_t session, void *buffer);

/* 0x1F01, from the device, 10 s, 65535 bytes. */
TIDECORE_API uint32_t i2_getZoningGroupMembershipTable(uint64_t device, uint32_t session, void *buffer);

/* 0x1F02, from the device, 10 s, 65535 bytes. */
TIDECORE_API uint32_t i2_getZoningGroupPermissionTable(uint64_t device, uint32_t session, void *buffer);

/* 0x1F03, to the device, 60 s, the caller's length. */
TIDECORE_API uint32_t i2_setZoningGroupPermissionTable(uint64_t device, uint32_t session, void *buffer, uint32_t length);

TIDECORE_END_DECLS

#endif
