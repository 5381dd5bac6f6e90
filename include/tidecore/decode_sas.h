/* SAS topology, SAS diagnostics and SAS port decoders.
 *
 * The SAS topology reply is a reply buffer (64-byte header, data size at byte
 * 36); the offsets below count from the start of its data (byte 64), and the
 * data size bounds every read:
 *  - data byte 0: the number of enclosure records; records from data byte 8,
 *    each with its u32 length at byte 0 (at least 56), its u16 enclosure id
 *    at 8, its number of ports at 11, enclosure fields at 16 (u8), 24 (u64),
 *    32-47 and 48 (u64), and its port records from byte 56;
 *  - a port record: u32 length at 0 (at least 24), number of connectors at
 *    18, connector records from byte 24;
 *  - a connector record: a value at 1, the link kind at 2, the number of
 *    attached devices at 9 (0 not connected, 255 illegal) and 16-byte device
 *    entries from byte 32; the next connector follows 32 + 16 x devices bytes
 *    on (32 for an illegal connector, which carries no device entries).
 * Records that do not fit in the record that holds them (or in the data)
 * end the walk at their level. */
#ifndef TIDECORE_DECODE_SAS_H
#define TIDECORE_DECODE_SAS_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#pragma pack(push, 1)

/* One connection of the SAS topology (16 bytes). */
typedef struct SasConnectionEntry {
    uint8_t sce_u8Status;     /* 0 "OK", 1 "Illegal", 2 "Unknown", 3 "N/C" */
    uint8_t sce_u8Enclosure;  /* 1: enclosure number, from 1 */
    uint8_t sce_u8Port;       /* 2: port number, from 1 */
    uint8_t sce_u8Connector;  /* 3: connector number, from 1 */
    uint8_t sce_u8Device4;    /* 4: device entry byte 4 */
    uint8_t sce_u8Device0;    /* 5: device entry byte 0, plus 1 */
    uint8_t sce_u8Device6;    /* 6: device entry byte 6, plus 1 */
    uint8_t sce_u8Device8;    /* 7: device entry byte 8, plus 1 */
    uint8_t sce_u8ConnectorValue; /* 8: the connector's byte 1 */
    uint8_t sce_au8Reserved9[7];
} SasConnectionEntry;

/* The fields of one enclosure record of the SAS topology. */
typedef struct SasEnclosureInfo {
    uint16_t sei_u16Id;           /* record byte 8 */
    uint8_t sei_u8Attribute;      /* record byte 16 */
    uint64_t sei_u64Address;      /* record bytes 24-31 */
    uint8_t sei_au8Identity[16];  /* record bytes 32-47 */
    uint64_t sei_u64Address2;     /* record bytes 48-55 */
} SasEnclosureInfo;

#pragma pack(pop)

#define SAS_CONNECTION_OK 0u
#define SAS_CONNECTION_ILLEGAL 1u
#define SAS_CONNECTION_UNKNOWN 2u
#define SAS_CONNECTION_NOT_CONNECTED 3u

/* Walks enclosures, ports and connectors in order and writes one entry per
 * attached device (status 1 "Illegal" when the connector's link kind is 2
 * and the device entry's byte 9 is 2, else 0 "OK"), one entry of status 3
 * for a connector with no device and one of status 2 for a connector that
 * reports 255 devices. *COUNT holds the room in ENTRIES on entry and the
 * number written on return; when the room runs out the walk stops there and
 * the result is 0x107 "buffer is too small". 0x402 for a null argument, else
 * 0. */
TIDECORE_API uint32_t decod_getSASTopologyConnections(SasConnectionEntry *entries, const void *reply,
                                                      uint32_t *count);

/* "OK", "Illegal", "Unknown", "N/C" for 0 to 3, else "Unknown". */
TIDECORE_API const char *decod_getSASTopologyConnectionStatus(uint32_t code);

/* Copies the fields of the enclosure record whose id is NUMBER - 1 into
 * *INFO; no such record leaves *INFO as it is. 0x402 for a null argument,
 * else 0. */
TIDECORE_API uint32_t decod_getSASTopologyEnclInfo(uint32_t number, const void *reply,
                                                   SasEnclosureInfo *info);

/* The connections of one connector (numbers from 1): copies each entry of
 * the topology walk whose enclosure, port and connector numbers match into
 * ENTRIES; *COUNT holds the room on entry and the number copied on return
 * (0x107 when more match than there is room). 0x402 for a null argument,
 * else 0. */
TIDECORE_API uint32_t decod_getSASTopologyConnectionInfo(uint32_t enclosure, uint32_t port,
                                                         uint32_t connector,
                                                         SasConnectionEntry *entries,
                                                         uint32_t *count, const void *reply);

/* 0x00 "No device attached", 0x10 "End device attached", 0x20 "Edge device
 * attached", 0x30 "Fanout attached". */
TIDECORE_API const char *decod_getSASDiagAttachedType(uint32_t code);
/* 0 "Enabled", 1 "Disabled", 2 "Enabled but failed", 3 "Enabled SATA", 8
 * "Enabled 1.5Gb/s", 9 "Enabled 3Gb/s". */
TIDECORE_API const char *decod_getSASDiagPhyLinkRate(uint32_t code);
/* 0 "No initiator", 1 "SATA initiator", 2 "SMP initiator", 4 "STP
 * initiator", 8 "SSP initiator". */
TIDECORE_API const char *decod_getSASDiagInitiator(uint32_t code);
/* 0 "No target", 1 "SATA target", 2 "SMP target", 4 "STP target", 8 "SSP
 * target", 0x80 "SATA PS". */
TIDECORE_API const char *decod_getSASDiagAttachedTgt(uint32_t code);
/* 0 "Direct", 1 "Subtractive", 2 "Table". */
TIDECORE_API const char *decod_getSASDiagRouting(uint32_t code);

/* SAS port texts into TEXT (holds 16); 0x105 for a null TEXT, else 0.
 * Link status 0 "Offline", 1 "Online", else "Invalid status"; type 0 "Host
 * In", 1 "Host In/Out", else "Invalid type"; speed 1 "1.5Gb/s", 2 "Unknown",
 * 3 "3Gb/s", else "Invalid speed". */
TIDECORE_API uint32_t decode_getStringSASPortLinkStatus(char *text, uint32_t code);
TIDECORE_API uint32_t decode_getStringSASPortType(char *text, uint32_t code);
TIDECORE_API uint32_t decode_getStringSASPortLinkSpeed(char *text, uint32_t code);

/* "xx-xx-xx-xx-xx-xx-xx-xx", lowest byte first (TEXT holds 24); 0x402 for a
 * null TEXT, else 0. */
TIDECORE_API uint32_t decod_getStringSASAddress(char *text, uint64_t address);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(SasConnectionEntry) == 16);
static_assert(offsetof(SasConnectionEntry, sce_u8ConnectorValue) == 8);
#else
_Static_assert(sizeof(SasConnectionEntry) == 16, "SasConnectionEntry is 16 bytes");
#endif

#endif
