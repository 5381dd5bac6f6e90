/* The header of every caller-owned reply or data buffer, and the request of
 * the paged object queries. */
#ifndef TIDECORE_RESULT_BUFFER_H
#define TIDECORE_RESULT_BUFFER_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#pragma pack(push, 1)

/* 64 bytes at the start of every reply or data buffer; the records follow
 * from byte 64. The decoders read only rbh_u32DataSize. */
typedef struct ResultBufferHeader {
    uint8_t rbh_au8Reserved0[32]; /* zero when the library builds the header */
    uint32_t rbh_u32TotalSize;    /* 32: bytes of data behind the header */
    uint32_t rbh_u32DataSize;     /* 36: bytes of data behind the header */
    uint8_t rbh_au8Reserved40[24];
} ResultBufferHeader;

#define RESULT_BUFFER_HEADER_SIZE 64u

/* Request of the paged object queries. The request checks rewrite the count
 * (and for some queries the start id) in place. */
typedef struct ObjectQueryRequest {
    uint32_t oqr_u32StartId;   /* 0: first object id */
    uint32_t oqr_u32Count;     /* 4: number of objects */
    uint8_t oqr_au8Caller[32]; /* 8-39: the caller's (zero); the event reads
                                  keep the event location in byte 8 */
    uint16_t oqr_u16PageCode;  /* 40: only the low byte travels */
    uint8_t oqr_u8Variant;     /* 42: 1 selects the alternative opcode of
                                  controller and physical drive settings */
    uint8_t oqr_u8Reserved43;
} ObjectQueryRequest;

#pragma pack(pop)

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(ResultBufferHeader) == 64);
static_assert(offsetof(ResultBufferHeader, rbh_u32TotalSize) == 32);
static_assert(offsetof(ResultBufferHeader, rbh_u32DataSize) == 36);
static_assert(offsetof(ObjectQueryRequest, oqr_u32StartId) == 0);
static_assert(offsetof(ObjectQueryRequest, oqr_u32Count) == 4);
static_assert(offsetof(ObjectQueryRequest, oqr_au8Caller) == 8);
static_assert(offsetof(ObjectQueryRequest, oqr_u16PageCode) == 40);
static_assert(offsetof(ObjectQueryRequest, oqr_u8Variant) == 42);
#else
_Static_assert(sizeof(ResultBufferHeader) == 64, "ResultBufferHeader is 64 bytes");
#endif

#endif
