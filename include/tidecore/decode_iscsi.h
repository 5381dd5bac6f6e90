/* iSCSI and host network decoders: the counts and records of the iSCSI node,
 * port, TCP/IP, SLP, iSNS, session, portal, mutual CHAP, node information,
 * initiator, LUN mapping and masking, link aggregation, VLAN and CHAP
 * replies, the flag bits of the iSCSI objects and their few texts.
 *
 * Every reply starts with the 64-byte ResultBufferHeader; its data size (byte
 * 36) bounds every read, and the caller's buffer holds at least 64 + that
 * many bytes (these functions take no buffer size). Records are
 * little-endian. Offsets below count from the start of the buffer.
 *
 * | reply                        | min data | count     | first | record size          |
 * |------------------------------|----------|-----------|-------|----------------------|
 * | iSCSI ports                  | 40       | u16 at 68 | 72    | 32, key u16 at 0     |
 * | TCP/IP ports and settings    | 40       | u16 at 68 | 72    | 32, key u16 at 0     |
 * | iSCSI port settings          | 24       | u16 at 68 | 72    | 16, key u16 at 2     |
 * | SLP                          | 32       | u16 at 68 | 72    | 24, key u16 at 6     |
 * | iSNS                         | 320      | u16 at 68 | 72    | 312, key u16 at 0    |
 * | port and session statistics  | 88       | u16 at 70 | 88    | one record           |
 * | port statistics, second form | 608      | u16 at 70 | 88    | one, key u16 at 0    |
 * | mutual CHAP nodes            | 348      | u16 at 70 | 80    | 332, numbered from 1 |
 * | node information settings    | 348      |           | 80    | 332, from 0          |
 * | portals                      | 92       | u16 at 70 | 88    | 68, from 1           |
 * | sessions                     | 456      | u16 at 70 | 72    | 448, from 0          |
 * | node information             | 316      | u32 at 64 | 68    | 312 + 16(k - 1), k = u32 at 288, from 0 |
 * | initiators                   | 272      | u16 at 64 | 72    | 264, from 0          |
 * | LUN mapping / masking (LMM)  | 280      | u16 at 64 | 72    | 272 + 8(m - 1), m = u16 at 258, from 0 |
 * | link aggregation             | 10       | u16 at 72 | 96    | 32, from 1           |
 * | VLAN                         | 152      | u16 at 72 | 96    | 120, from 1          |
 * | CHAP                         | 384      | u32 at 64 | 80    | 368, from 1          |
 *
 * A locator never returns a record that does not end inside the data, and
 * never steps past the end of the data to reach one: such a reply gives
 * 0x406 "invalid data buffer". A null output pointer gives 0x402 "invalid
 * parameter". Output pointers are written only on success. */
#ifndef TIDECORE_DECODE_ISCSI_H
#define TIDECORE_DECODE_ISCSI_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#pragma pack(push, 1)

/* One 32-byte link aggregation record, as decod_locateLinkAggrRecord finds it. */
typedef struct LinkAggrRecord {
    uint8_t lar_au8Reserved0[4];
    uint32_t lar_u32PrimaryPort; /* 4: a port number, or 0 */
    uint32_t lar_u32PortBits;    /* 8: bit 0 port 1 ... bit 3 port 4; a clear bit is a member */
    uint8_t lar_au8Reserved12[20];
} LinkAggrRecord;

#pragma pack(pop)

/* Room the port list of decod_getLinkAggrSlavePorts needs. */
#define DECOD_LINK_AGGR_MAX_PORTS 6u

/* Counts. Each sets *COUNT to 0 first, then writes the reply's count word.
 * 0x406 for a null buffer or a data size below the reply's minimum; 0x402 for
 * a null COUNT. The link aggregation count needs only its count word (bytes
 * 72-73) inside the data. */
TIDECORE_API uint32_t decod_getISCSINumOfPorts(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getISCSINumOfTcpIpPorts(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getISCSINumOfTcpIpSettings(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getISCSINumOfPortSettings(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getISCSINumOfSLPPort(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getISCSINumOfISNSPort(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getISCSINumOfSessions(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getNumOfmutNode(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getNumOfPortal(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getNodeInfoNumOfNode(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getNumOfInitiator(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getNumOfLMMEntry(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getVLANNumOfRecords(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getChapNumOfRecords(const void *buffer, uint32_t *count);
TIDECORE_API uint32_t decod_getLinkAggrNumOfRecords(const void *buffer, uint32_t *count);

/* Locators by id: the first record whose key equals ID. A null buffer, a data
 * size below the minimum or a count of 0 is an empty reply: 0x100 "not found"
 * (0x4050 "iSCSI port not found" from decod_locateISCSIPortSetting); a count
 * whose records do not fit the data 0x406; no record with the key 0x100.
 * decod_locateISCSIISNSData reads its count from 32 bytes of data on, and
 * gives 0x406 for a count that 320 bytes and up do not hold. */
TIDECORE_API uint32_t decod_locateISCSIPortData(const void *buffer, uint32_t id, const uint8_t **record);
TIDECORE_API uint32_t decod_locateISCSITcpIpData(const void *buffer, uint32_t id, const uint8_t **record);
TIDECORE_API uint32_t decod_locateISCSITcpIpSettings(const void *buffer, uint32_t id,
                                                     const uint8_t **record);
TIDECORE_API uint32_t decod_locateISCSIPortSetting(const void *buffer, uint32_t id,
                                                   const uint8_t **record);
TIDECORE_API uint32_t decod_locateISCSISLPData(const void *buffer, uint32_t id, const uint8_t **record);
TIDECORE_API uint32_t decod_locateISCSIISNSData(const void *buffer, uint32_t id, const uint8_t **record);

/* Locators by number from 1: 0x406 for a null buffer or a data size below the
 * minimum; 0x100 for a number of 0, a count of 0 or a count below NUMBER;
 * 0x406 when the record does not end inside the data.
 * decod_locateChapRecord checks that all COUNT records fit (0x406) before it
 * looks at NUMBER. */
TIDECORE_API uint32_t decod_locateMutNodeRecord(const void *buffer, uint32_t number,
                                                const uint8_t **record);
TIDECORE_API uint32_t decod_locatePortalRecord(const void *buffer, uint32_t number,
                                               const uint8_t **record);
TIDECORE_API uint32_t decod_locateLinkAggrRecord(const void *buffer, uint32_t number,
                                                 const uint8_t **record);
TIDECORE_API uint32_t decod_locateVLANRecord(const void *buffer, uint32_t number, const uint8_t **record);
TIDECORE_API uint32_t decod_locateChapRecord(const void *buffer, uint32_t number, const uint8_t **record);

/* Session NUMBER (from 0): 0x406 when the count's records do not fit the
 * data; 0x100 for a null buffer, a data size below 456 or a number not below
 * the count. */
TIDECORE_API uint32_t decod_locateISCSISessionData(const void *buffer, uint32_t number,
                                                   const uint8_t **record);

/* Node information setting INDEX (from 0) at byte 80 + 332 x INDEX: 0x406 for
 * a null buffer, a data size below 348 or a record that does not end inside
 * the data (the reply has no count). */
TIDECORE_API uint32_t decod_locateISCSINodeInfoSetting(const void *buffer, uint32_t index,
                                                       const uint8_t **record);

/* Records of their own length, numbered from 0: a null buffer, a data size
 * below the minimum or a number not below the count give the family's
 * not-found code (0x100 node information, 0x4070 "LMM entry not found",
 * 0x4060 "initiator not found"); 0x406 when the count's records cannot fit or
 * a record on the way (or the one wanted) runs past the end of the data. */
TIDECORE_API uint32_t decod_locateNodeInfoData(const void *buffer, uint32_t number, const uint8_t **record);
TIDECORE_API uint32_t decod_locateBufferLMMEntry(const void *buffer, uint32_t number,
                                                 const uint8_t **record);
TIDECORE_API uint32_t decod_locateBufferInitiator(const void *buffer, uint32_t number,
                                                  const uint8_t **record);

/* The statistics record at byte 88: 0x406 for a null buffer or a data size
 * below 88; 0x100 for a count of 0. ID is not used. */
TIDECORE_API uint32_t decod_locateISCSIPortStats(const void *buffer, uint32_t id, const uint8_t **record);
TIDECORE_API uint32_t decod_locateISCSISessStats(const void *buffer, uint32_t id, const uint8_t **record);

/* The second form's record at byte 88: 0x406 for a null buffer or a data
 * size below 608; 0x100 for a count other than 1 or a record key below ID. */
TIDECORE_API uint32_t decod_locateISCSIPortSBStats(const void *buffer, uint32_t id,
                                                   const uint8_t **record);

/* Flag bits of the iSCSI objects: 1 when the bit is set in FLAGS, else 0. */
TIDECORE_API int decod_isiSCSINodeImmediateDataEnabled(uint32_t flags); /* bit 0 */
TIDECORE_API int decod_isiSCSINodeEnabled(uint32_t flags);              /* bit 0 */
TIDECORE_API int decod_isiSCSINodeInitialR2TEnabled(uint32_t flags);    /* bit 1 */
TIDECORE_API int decod_isiSCSINodeHeaderDigestEnabled(uint32_t flags);  /* bit 2 */
TIDECORE_API int decod_isiSCSINodeDataDigestEnabled(uint32_t flags);    /* bit 3 */
TIDECORE_API int decod_isiSCSINodeUniChapAuthEnabled(uint32_t flags);   /* bit 4 */
TIDECORE_API int decod_isiSCSINodeAccessControlEnabled(uint32_t flags); /* bit 5 */
TIDECORE_API int decod_isiSCSINodeDataPDUInorderEnabled(uint32_t flags); /* bit 6 */
TIDECORE_API int decod_isiSCSINodeDataSeqInorderEnabled(uint32_t flags); /* bit 7 */
TIDECORE_API int decod_isiSCSINodeBiChapAuthEnabled(uint32_t flags);    /* bit 8 */
TIDECORE_API int decod_isiSCSIPortMarkerEnabled(uint32_t flags);        /* bit 0 */
TIDECORE_API int decod_isiSCSIDeviceAccessControlEnabled(uint32_t flags); /* bit 2 */
TIDECORE_API int decod_isSLPUseDA(uint32_t flags);                      /* bit 0 */
TIDECORE_API int decod_isSLPSAEnabled(uint32_t flags);                  /* bit 1 */
TIDECORE_API int decod_isSLPAutoDAIP(uint32_t flags);                   /* bit 2 */
TIDECORE_API int decod_isISNSEnabled(uint32_t flags);                   /* bit 0 */
TIDECORE_API int decod_isISNSAutoIP(uint32_t flags);                    /* bit 1 */
TIDECORE_API int decod_isISNSEsiEnabled(uint32_t flags);                /* bit 2 */

/* Bit 0 set "Up", else "Down". */
TIDECORE_API const char *decod_getStringISCSINodeStatus(uint32_t status);

/* Low byte 1 "CRC-32", else "None". */
TIDECORE_API const char *decod_getStringISCSIPortDigestMethod(uint32_t code);

/* 4 "Active", any other state "Failed". */
TIDECORE_API const char *decod_getStringISCSISessionState(uint32_t state);

/* 1 "Initiator", 2 "Target", other "Unknown". */
TIDECORE_API const char *decod_getStringISCSISessionDeviceType(uint32_t type);

/* The 6 ISID bytes as 12 lower-case hex digits (DST holds 13); returns 12. */
TIDECORE_API int decod_getStringISCSISessionISID(char *dst, const uint8_t *isid);

/* "Local" 0, "Peer" 1 (case ignored); any other text (or a null argument)
 * 0x2013 "invalid setting parameters" with *TYPE unchanged. */
TIDECORE_API uint32_t decod_getChapFlagType(const char *text, uint32_t *type);

/* 0 "Local", 1 "Peer", other "Unknown". */
TIDECORE_API const char *decod_getStringChapFlagType(uint32_t code);

/* The member ports of a link aggregation: PORTS (room for
 * DECOD_LINK_AGGR_MAX_PORTS) gets 0, then lar_u32PrimaryPort when it is not
 * 0, then each of the ports 1 to 4 whose bit is clear in lar_u32PortBits;
 * *COUNT their number. 0x406 for a null COUNT or PORTS, else 0. */
TIDECORE_API uint32_t decod_getLinkAggrSlavePorts(uint8_t *count, uint16_t *ports, LinkAggrRecord record);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(LinkAggrRecord) == 32);
static_assert(offsetof(LinkAggrRecord, lar_u32PrimaryPort) == 4);
static_assert(offsetof(LinkAggrRecord, lar_u32PortBits) == 8);
#else
_Static_assert(sizeof(LinkAggrRecord) == 32, "LinkAggrRecord is 32 bytes");
#endif

#endif
