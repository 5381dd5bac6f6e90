/* Event decoders: the 64-byte event record of the event log reads, counting
 * the records of an event reply, their time stamps, the device each event
 * concerns, the event-specific text, and the event log locations. */
#ifndef TIDECORE_DECODE_EVENT_H
#define TIDECORE_DECODE_EVENT_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* Event log locations that can be read. */
#define EVENT_LOCATION_RAM 1u
#define EVENT_LOCATION_DDF 2u
#define EVENT_LOCATION_NVRAM 4u

#define EVENT_RECORD_SIZE 64u

/* Device id of an event whose object is not known. */
#define EVENT_DEVICE_ID_UNKNOWN 0xFFFFu

#pragma pack(push, 1)

/* One event as the controller reports it, laid end to end from byte 64 of
 * the event reply; little-endian. Event id = class << 16 | code. */
typedef struct EventRecord {
    uint32_t er_u32TimeStamp;    /* 0: seconds since 1970 */
    uint8_t er_u8Reserved4;
    uint8_t er_u8ControllerId;   /* 5: controller number, from 0 */
    uint16_t er_u16DeviceId;     /* 6: the object the event concerns (0xFFFF unknown) */
    uint32_t er_u32EventId;      /* 8: class << 16 | code where the record carries it */
    uint16_t er_u16EventCode;    /* 12: code within its class */
    uint16_t er_u16EventClass;   /* 14: the class (3 redundancy check, 13 physical disk, ...) */
    uint8_t er_au8EventData[32]; /* 16: event-specific data (record bytes 16-47) */
    uint8_t evt_Severity;       /* 48 */
    uint8_t er_u8Reserved49;
    uint16_t evt_SequenceNumber;   /* 50 */
    uint8_t er_au8Reserved52[12];
} EventRecord;

#pragma pack(pop)

/* Room decod_getStringEventDeviceId needs ("Port 65536 Ctrl 256"). */
#define EVENT_DEVICE_TEXT_SIZE 20u

/* Room decod_getStringEventInfo needs for its longest text (a bad block). */
#define EVENT_INFO_TEXT_SIZE 96u

/* The number of event records in an event reply: null buffer or COUNT 0x402;
 * a buffer shorter than 64 bytes, or than 64 + its data size, 0x107 "buffer
 * is too small"; a data size that is not a multiple of 64 0x406 "invalid
 * data buffer"; else the data size / 64. */
TIDECORE_API uint32_t decod_getBufferCountEventInfo(const void *buffer, uint32_t bufferSize,
                                                    uint32_t *count);

/* An event time stamp as "Mon D, YYYY hh:mm:ss" in UTC (decod_getStringTime).
 * When it cannot be broken down, DST gets the number as "%u" and the time
 * error 0x2033 is returned. DST holds 48. */
TIDECORE_API uint32_t decod_getStringEventTimeStamp(char *dst, uint32_t seconds);

/* The same in the host's local time. */
TIDECORE_API uint32_t decod_getStringEventLocalTimeStamp(char *dst, uint32_t seconds);

/* The device an event concerns, by its class (device id D, controller C):
 *   1 "BAT D+1", 2 "BBU D+1", 5 "Fan D+1", 6 "SEP D+1", 14 "PSU D+1",
 *   20 "BEPort D+1", 26 "Blower D+1", 30 "Sensor D+1", 33 "UPS D+1";
 *   3, 8, 9, 18, 21, 22, 23, 35 "LD D"; 10, 12, 15, 19, 27 "DA D";
 *   29 "Spare D"; 4 and 31 "Ctrl C+1"; 7 "Ch D+1 Ctrl C+1" for the codes
 *   0xA0 to 0xBF, else "Port D+1 Ctrl C+1"; 11, 17 and 39 "Subsys";
 *   13 and 16 "PD D+1", or "PD (Unknown ID)" for D = 0xFFFF; 25 "RES";
 *   36 and 38 "SW"; any other class (34 and those outside 1 to 39 among
 *   them) "0x<class>-D".
 * DST holds EVENT_DEVICE_TEXT_SIZE. Returns the length. */
TIDECORE_API int decod_getStringEventDeviceId(char *dst, const EventRecord *event);

/* The same text into a DST of DSTSIZE bytes: 0 when it fits with its
 * terminator; 0x107 "buffer is too small" when it does not (DST then holds ""
 * when DSTSIZE is not 0); 0x402 for a null DST or EVENT. */
TIDECORE_API uint32_t decod_getStringEventDeviceIdEx(char *dst, uint32_t dstSize,
                                                     const EventRecord *event);

/* The event-specific text, by class and code:
 *   progress "N%" of data byte 17 for class 3 and 11 code 9, 8 code 16,
 *   12 code 12, 18 code 7;
 *   "PD N% LD M%" of bytes 17 and 18 for class 15 codes 18 and 19, 27 code 11;
 *   "Sense key 0xKK ASC 0xAA ASCQ 0xQQ" of bytes 24-26 for class 13 code 20;
 *   "Bad LBA 0x<bytes 16-19> CDB 0x<bytes 20-35> Sense Key 0x<36> ASC 0x<37>
 *   ASCQ 0x<38>" for class 13 code 15 (record byte offsets);
 *   "" for every other event.
 * *SIZE holds DST's size on entry and the text length + 1 on success. When
 * the text and its terminator do not fit, the result is 0x107 "buffer is too
 * small", *SIZE is unchanged and DST holds "" (DST is not touched when *SIZE
 * is 0). A null argument gives 0x402. */
TIDECORE_API uint32_t decod_getStringEventInfo(char *dst, uint32_t *size, const EventRecord *event);

/* 0 for the event log locations 1, 2 and 4; 0x20001 "invalid event location"
 * for every other code (3 included). */
TIDECORE_API uint32_t decod_validateEventLocation(uint32_t location);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(EventRecord) == EVENT_RECORD_SIZE);
static_assert(offsetof(EventRecord, er_u8ControllerId) == 5);
static_assert(offsetof(EventRecord, er_u16DeviceId) == 6);
static_assert(offsetof(EventRecord, er_u32EventId) == 8);
static_assert(offsetof(EventRecord, er_u16EventCode) == 12);
static_assert(offsetof(EventRecord, er_u16EventClass) == 14);
static_assert(offsetof(EventRecord, er_au8EventData) == 16);
static_assert(offsetof(EventRecord, evt_Severity) == 48);
static_assert(offsetof(EventRecord, evt_SequenceNumber) == 50);
#else
_Static_assert(sizeof(EventRecord) == EVENT_RECORD_SIZE, "EventRecord is 64 bytes");
#endif

#endif
