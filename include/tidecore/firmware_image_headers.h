/* Headers of firmware image files as the image checks read them: the
 * 128-byte controller image header and the generic 256-byte image header.
 * Multi-byte fields are little-endian. */
#ifndef TIDECORE_FIRMWARE_IMAGE_HEADERS_H
#define TIDECORE_FIRMWARE_IMAGE_HEADERS_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#pragma pack(push, 1)

/* Controller image header (bytes 0-127 of an ".img" file). */
typedef struct GVImageHeader_t {
    char gv_achSignature[2];   /* 0: "CV" */
    uint16_t gv_u16ModelCode;  /* 2 */
    uint16_t gv_u16BoardCode;  /* 4: 0x8870 selects the family-0x88 rules */
    uint16_t gv_u16VariantCode; /* 6: 0x1033 needs the page-1 word 70 */
    uint16_t gv_u16ProductId;  /* 8: the product the image is built for, 0 = any */
    uint8_t gv_au8Reserved10[34];
    uint32_t gv_u32Crc;        /* 44: CRC-32 of the image proper */
    uint8_t gv_u8Reserved48;
    uint8_t gv_u8ProductFlag;  /* 49: 1 for product 0x45DB, 0 for every other */
    uint8_t gv_au8Reserved50[78];
} GVImageHeader_t;

/* Generic image header (256 bytes). */
typedef struct ImgHeader {
    uint32_t ih_u32HeaderVersion;     /* 0 */
    uint32_t ih_u32CvxSignature;      /* 4: 0xAB105ACD */
    uint8_t ih_au8Checksum[16];       /* 8: cksum in 8-11 (type 1) or MD5 (type 2) */
    uint32_t ih_u32ImageSize;         /* 24 */
    uint32_t ih_u32Offset;            /* 28 */
    uint32_t ih_u32ProductType;       /* 32 */
    uint32_t ih_u32OemCode;           /* 36 */
    uint16_t ih_u16NumImages;         /* 40 */
    uint16_t ih_u16FlashType;         /* 42 */
    char ih_achCvxString[64];         /* 44 */
    uint8_t ih_u8Major;               /* 108 */
    uint8_t ih_u8Minor;               /* 109 */
    uint8_t ih_u8BuildNum;            /* 110 */
    uint8_t ih_u8BuildMonth;          /* 111 */
    uint8_t ih_u8BuildDay;            /* 112 */
    uint8_t ih_u8BuildYear;           /* 113: years after 2000 */
    uint8_t ih_u8CheckSumType;        /* 114: 1 cksum, 2 MD5 */
    uint8_t ih_u8CompressionFormat;   /* 115 */
    uint32_t ih_u32FlashMapHeaderLength; /* 116 */
    uint32_t ih_u32FlashMapHeaderOffset; /* 120 */
    uint8_t ih_au8Reserved124[132];
} ImgHeader;

#pragma pack(pop)

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(GVImageHeader_t) == 128);
static_assert(offsetof(GVImageHeader_t, gv_u16ProductId) == 8);
static_assert(offsetof(GVImageHeader_t, gv_u32Crc) == 44);
static_assert(offsetof(GVImageHeader_t, gv_u8ProductFlag) == 49);
static_assert(sizeof(ImgHeader) == 256);
static_assert(offsetof(ImgHeader, ih_u32ProductType) == 32);
static_assert(offsetof(ImgHeader, ih_u16FlashType) == 42);
static_assert(offsetof(ImgHeader, ih_u8Major) == 108);
static_assert(offsetof(ImgHeader, ih_u32FlashMapHeaderOffset) == 120);
#else
_Static_assert(sizeof(GVImageHeader_t) == 128, "GVImageHeader_t is 128 bytes");
_Static_assert(sizeof(ImgHeader) == 256, "ImgHeader is 256 bytes");
#endif

#endif
