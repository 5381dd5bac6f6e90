/* Migration progress, statistics and performance replies: counts and
 * locators. Each takes the reply buffer and its size; a null buffer gives
 * 0x402 "invalid parameter" and a buffer shorter than 64 bytes or than 64 +
 * its data size 0x406 "invalid data buffer" unless a function says
 * otherwise. No locator returns a record that does not end inside the data. */
#ifndef TIDECORE_DECODE_MIGRATION_STATS_H
#define TIDECORE_DECODE_MIGRATION_STATS_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* Statistics record kinds of decod_getBufferCountStats and
 * decod_locateBufferStatistics. */
#define STATS_TYPE_1 1u
#define STATS_TYPE_2 2u
#define STATS_TYPE_3 3u

/* Migration progress: 160-byte records from byte 64 keyed by their u16 at
 * byte 0. The count is the number of whole records (data size / 160); 0x402
 * for a null COUNT. */
TIDECORE_API uint32_t decod_getBufferCountMigrationProg(const void *buffer, uint32_t bufferSize,
                                                        uint32_t *count);

/* The first whole migration record whose key is at least ID; 0x100 "not
 * found" for none; 0x402 for a null RECORD. */
TIDECORE_API uint32_t decod_locateBufferMigrationProg(const void *buffer, uint32_t bufferSize,
                                                      uint16_t id, const uint8_t **record);

/* The number of statistics records: the u16 at byte 64 for TYPE 1, 2 or 3.
 * No data gives count 0 and 0; data too short for the count word 0x406;
 * another TYPE count 0 and 0x402. */
TIDECORE_API uint32_t decod_getBufferCountStats(const void *buffer, uint32_t bufferSize, uint8_t type,
                                                uint32_t *count);

/* The first statistics record from byte 72 whose key is at least ID, among
 * the count's records that end inside the data. TYPE 1: 104-byte records
 * keyed by their byte 0; TYPE 2: 256-byte records keyed by their u16 at 0
 * when the u16 at byte 66 is 256, else 96-byte records keyed by byte 0;
 * TYPE 3: 96-byte records keyed by byte 0. A bad buffer, no data, another
 * TYPE, a count of 0 or no such record give 0x100. */
TIDECORE_API uint32_t decod_locateBufferStatistics(const void *buffer, uint32_t bufferSize,
                                                   uint32_t id, uint8_t type,
                                                   const uint8_t **record);

/* The number of performance records: TYPE 1 the u16 at byte 64, TYPE 2 the
 * u16 at byte 66. No data gives count 0 and 0; data too short for the count
 * words 0x406; another TYPE count 0 and 0x402. */
TIDECORE_API uint32_t decod_getBufferCountPerfStats(const void *buffer, uint32_t bufferSize,
                                                    uint8_t type, uint32_t *count);

/* Performance record INDEX: with n1, n2 the u16 counts at bytes 64 and 66,
 * TYPE 1 the 40-byte record at 72 + 40 x INDEX (INDEX below n1), TYPE 2 the
 * 32-byte record at 72 + 40 x n1 + 32 x INDEX (INDEX below n2). A bad
 * buffer, no data, another TYPE, a count of 0, INDEX not below the count or
 * a record that does not end inside the data give 0x402. */
TIDECORE_API uint32_t decod_locateBufferPerfStats(const void *buffer, uint32_t bufferSize,
                                                  uint32_t index, uint8_t type,
                                                  const uint8_t **record);

/* The same with records of 64 (TYPE 1) and 56 (TYPE 2) bytes. */
TIDECORE_API uint32_t decod_locateBufferPerfStatsExt(const void *buffer, uint32_t bufferSize,
                                                     uint32_t index, uint8_t type,
                                                     const uint8_t **record);

/* decod_locateBufferPerfStats; CONTROLLERID and DEVICEID are not read. */
TIDECORE_API uint32_t decod_locateBufferPerfStatsPrecise(const void *buffer, uint32_t bufferSize,
                                                         uint32_t controllerId, uint32_t index,
                                                         uint32_t deviceId, uint8_t type,
                                                         const uint8_t **record);

TIDECORE_END_DECLS

#endif
