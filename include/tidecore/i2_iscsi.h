/* iSCSI calls: iSCSI nodes, portals, ports, sessions, SLP, iSNS, CHAP records,
 * link aggregation and VLANs.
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
 * An iSCSI request is the record the iSCSI request checks read: byte 1 the port
 * (255: all), byte 2 the object kind, u32 at byte 4 the count; port, kind and
 * count travel in bytes 6-7, 8 and 14. A CHAP request holds the u16 index at
 * byte 4 and the u16 count at byte 6 (bytes 6-7 and 14); the node list request
 * the u16 node kind at byte 2 (byte 8). */
#ifndef TIDECORE_I2_ISCSI_H
#define TIDECORE_I2_ISCSI_H

#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/result_buffer.h"

TIDECORE_BEGIN_DECLS

/* 0x0E01, from the device, 10 s, the caller's length; iSCSI request. */
TIDECORE_API uint32_t i2_getiSCSImutnodeInfo(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E01, from the device, 10 s, the caller's length; iSCSI request. */
TIDECORE_API uint32_t i2_getiSCSIPortalInfo(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E01, from the device, 10 s, the caller's length; reqdata_checkReqParamGetiSCSIInfo; iSCSI
 * request. */
TIDECORE_API uint32_t i2_getiSCSIInfo(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E01, from the device, 10 s, the caller's length; iSCSI request. */
TIDECORE_API uint32_t i2_getiSCSIFWInfo(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E01, from the device, 10 s, the caller's length; reqdata_checkReqParamGetSLP; iSCSI request. */
TIDECORE_API uint32_t i2_iscsiGetSLPInfo(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E01, from the device, 10 s, the caller's length; reqdata_checkReqParamGetISNS; iSCSI request. */
TIDECORE_API uint32_t i2_iscsiGetISNSInfo(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E01, from the device, 10 s, the caller's length; iSCSI request. */
TIDECORE_API uint32_t i2_iscsiGetLinkAggrRecord(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E01, from the device, 10 s, the caller's length; iSCSI request. */
TIDECORE_API uint32_t i2_iscsiGetLLSVLANRecord(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E02, from the device, 10 s, the caller's length; reqdata_checkReqParamGetiSCSISettings; iSCSI
 * request. */
TIDECORE_API uint32_t i2_getiSCSISettings(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E02, from the device, 10 s, the caller's length; reqdata_checkReqParamGetSLP; iSCSI request. */
TIDECORE_API uint32_t i2_iscsiGetSLPSettings(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E02, from the device, 10 s, the caller's length; reqdata_checkReqParamGetISNS; iSCSI request. */
TIDECORE_API uint32_t i2_iscsiGetISNSSettings(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E03, to the device, 10 s, the caller's length; iSCSI request. */
TIDECORE_API uint32_t i2_setiSCSISettings(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E03, to the device, 10 s, the caller's length; iSCSI request. */
TIDECORE_API uint32_t i2_setiSCSICleanSession(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E03, to the device, 10 s, the caller's length; reqdata_checkReqParamSetSLP; iSCSI request. */
TIDECORE_API uint32_t i2_iscsiSetSLPSettings(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E03, to the device, 180 s, the caller's length; reqdata_checkReqParamSetISNS; iSCSI request. */
TIDECORE_API uint32_t i2_iscsiSetISNSSettings(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E03, to the device, 10 s, the caller's length; iSCSI request. */
TIDECORE_API uint32_t i2_iscsiSetLinkAggrRecord(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E03, to the device, 10 s, the caller's length; reqdata_checkReqParamSetLLSVLAN; iSCSI
 * request. */
TIDECORE_API uint32_t i2_iscsiSetLLSVLANRecord(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* Pings the IPv4 address at bytes 68-71 of the ping record BUFFER (584
 * bytes: a result header and the ping data) from port REQUEST[0] (from 0).
 * When controller information page 0 reads and bit 0x400 of its word at
 * byte 304 is set, the host pings: the ping tool (fixed path "ping") runs
 * with "-c", "4", "-n", "-I", "eth<port + 1>" and the address, its output
 * read through a pipe; 0 when the summary line counts some packet received,
 * else 0x55 (tool missing, no summary, nothing received); BUFFER must hold
 * the address (72 bytes, else 0x107). Otherwise the controller pings:
 * 0x0E04, to the device, 10 s, 584 bytes, byte 7 the port; 0x107 below 584
 * bytes; bytes 32-35 and 36-39 of BUFFER are set to 584; the send's result.
 * 0x1001 without a client, 0x402 for a null REQUEST or BUFFER. */
TIDECORE_API uint32_t i2_iscsiPing(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E05, to the device, 10 s, 448 bytes. */
TIDECORE_API uint32_t i2_iscsiAddChapRecord(uint64_t device, uint32_t session, void *buffer);

/* 0x0E06, to the device, 10 s, 0 bytes. */
TIDECORE_API uint32_t i2_iscsiDelChapRecord(uint64_t device, uint32_t session, uint32_t id);

/* 0x0E07, to the device, 10 s, the caller's length; reqdata_checkReqParamSetChap; CHAP request. */
TIDECORE_API uint32_t i2_iscsiSetChapRecord(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E08, from the device, 10 s, the caller's length; reqdata_checkReqParamGetChap; CHAP request. */
TIDECORE_API uint32_t i2_iscsiGetChapRecord(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* 0x0E09, from the device, 60 s, the caller's length; reqdata_checkReqParamGetNodeList; node kind
 * at request byte 2. */
TIDECORE_API uint32_t i2_iscsiGetNodeList(uint64_t device, uint32_t session, void *request, void *buffer, uint32_t length);

/* Deletes the first session of a port. REQUEST is an iSCSI request (byte 1 the port). The call
 * first reads the port's session list (0x0E01, object kind 11, count 1, 520 bytes, 10 s); an empty
 * list gives 0x4056. Then it sends 0x0E0C, to the device, 10 s, 456 bytes: the session record of
 * the list. */
TIDECORE_API uint32_t i2_iscsiDelSession(uint64_t device, uint32_t session, const void *request);

/* 0x0E10, to the device, 10 s, 412 bytes. */
TIDECORE_API uint32_t i2_addiSCSInode(uint64_t device, uint32_t session, void *buffer);

/* 0x0E10, to the device, 10 s, 128 bytes. */
TIDECORE_API uint32_t i2_iscsiAddLinkAggrRecord(uint64_t device, uint32_t session, void *buffer);

/* 0x0E10, to the device, 10 s, 216 bytes. */
TIDECORE_API uint32_t i2_iscsiAddVlanRecord(uint64_t device, uint32_t session, void *buffer);

/* 0x0E11, to the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_iscsiDelNodeRecord(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x0E11, to the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_iscsiDelLinkAggrRecord(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* 0x0E11, to the device, 10 s, the caller's length. */
TIDECORE_API uint32_t i2_iscsiDelVlanRecord(uint64_t device, uint32_t session, void *buffer, uint32_t length);

TIDECORE_END_DECLS

#endif
