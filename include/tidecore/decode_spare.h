/* Spare drive decoders: walking the records of the spare reply, which are of
 * varying length, and the spare texts.
 *
 * Spare records lie end to end from byte 64 of the reply. A record is 196
 * bytes long, except a dedicated spare (type 2) with n of 2 or more, which
 * is 192 + 4n bytes. Record offsets given to and returned by the walk count
 * from the start of the caller's buffer (the first record is at 64).
 *
 * Buffers are validated in the library's order: null buffer 0x402, a buffer
 * shorter than 64 bytes or than 64 + its data size 0x406, null output 0x402.
 * Output pointers are written only on success. */
#ifndef TIDECORE_DECODE_SPARE_H
#define TIDECORE_DECODE_SPARE_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#define SPARE_TYPE_DEDICATED 2u
#define SPARE_TYPE_GLOBAL 3u

/* Bytes of a spare record that must be there before its length is known. */
#define SPARE_RECORD_FIXED_SIZE 120u
#define SPARE_RECORD_SIZE 196u

#pragma pack(push, 1)

/* The fixed part of a spare record as far as the library reads it; the
 * other bytes are carried for the caller. The array ids run on from byte 116
 * (n of them, at least one slot), followed by 76 bytes of further data. */
typedef struct SpareInfoRecord {
    uint8_t sir_au8Reserved0[32];
    uint16_t sir_u16SpareId;        /* 32 */
    uint8_t sir_au8Reserved34[6];
    uint8_t sir_u8SpareType;        /* 40: SPARE_TYPE_... */
    uint8_t sir_au8Reserved41[7];
    uint32_t sir_u32NumArrays;      /* 48: n, the disk arrays it is dedicated to */
    uint8_t sir_au8Reserved52[64];
    uint32_t sir_au32ArrayIds[1];   /* 116: the first of the n disk array ids */
} SpareInfoRecord;

#pragma pack(pop)

/* The first spare record that lies wholly inside the data and whose offset
 * from the start of BUFFER is greater than AFTER: pass 0 for the first
 * record and the offset of the record found (its pointer minus BUFFER) for
 * the next. *LENGTH gets its length. A record that does not fit ends the
 * walk. 0x100 "not found" when none remains. */
TIDECORE_API uint32_t decod_locateBufferNextSpareInfo(const void *buffer, uint32_t bufferSize,
                                                      uint32_t after,
                                                      const SpareInfoRecord **record,
                                                      uint32_t *length);

/* The first record whose spare id is at least ID (pass the last id found + 1
 * for the next); 0x4044 "spare not found" when none qualifies, also for an
 * empty reply. */
TIDECORE_API uint32_t decod_locateBufferSpareInfo(const void *buffer, uint32_t bufferSize,
                                                  uint32_t id, const SpareInfoRecord **record,
                                                  uint32_t *length);

/* The number of whole records the walk finds (a truncated record ends it);
 * 0 for an empty reply. A bad buffer or a null COUNT gives its code with
 * *COUNT unchanged. */
TIDECORE_API uint32_t decod_getBufferCountSpareInfo(const void *buffer, uint32_t bufferSize,
                                                    uint32_t *count);

/* As decod_locateBufferNextSpareInfo, the first record after AFTER that is a
 * global spare or lists ARRAYID among its disk arrays (only the ids that lie
 * inside the record are read). Every failure, a bad buffer or a null output
 * included, gives 0x100. */
TIDECORE_API uint32_t decod_locateBufferNextSpareInfoOfArray(const void *buffer,
                                                             uint32_t bufferSize, uint32_t after,
                                                             uint32_t arrayId,
                                                             const SpareInfoRecord **record,
                                                             uint32_t *length);

/* 3 "Global", 2 "Dedicated", other "Unknown". */
TIDECORE_API const char *decod_getStringSpareType(uint32_t type);

/* 1 when bit 17 (0x20000, a revertible spare) of FLAGS is set, else 0. */
TIDECORE_API int decod_isSpareTemporary(uint32_t flags);

/* 1 for the dedicated type 2, else 0. */
TIDECORE_API int decod_isSpareDedicated(uint32_t type);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(SpareInfoRecord) == SPARE_RECORD_FIXED_SIZE);
static_assert(offsetof(SpareInfoRecord, sir_u16SpareId) == 32);
static_assert(offsetof(SpareInfoRecord, sir_u8SpareType) == 40);
static_assert(offsetof(SpareInfoRecord, sir_u32NumArrays) == 48);
static_assert(offsetof(SpareInfoRecord, sir_au32ArrayIds) == 116);
#else
_Static_assert(sizeof(SpareInfoRecord) == SPARE_RECORD_FIXED_SIZE, "120-byte fixed part");
#endif

#endif
