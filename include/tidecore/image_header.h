/* The generic 256-byte image header (ImgHeader, firmware_image_headers.h)
 * and its flash map: reading, appending, printing and validating them, and
 * the POSIX cksum of a byte range of a file.
 *
 * The ih_ read and write calls return 0, 5 (cannot open), 6 (cannot close),
 * 7 (seek or read failed) or 8 (write failed), and print the failing step
 * through perror ("ImgHeader open", "ih_ReadFlashMapHeader read", ...). */
#ifndef TIDECORE_IMAGE_HEADER_H
#define TIDECORE_IMAGE_HEADER_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"
#include "tidecore/firmware_image_headers.h"

TIDECORE_BEGIN_DECLS

#define IH_OK 0
#define IH_OPEN_FAILED 5
#define IH_CLOSE_FAILED 6
#define IH_READ_FAILED 7
#define IH_WRITE_FAILED 8

#define IH_CVX_SIGNATURE 0xAB105ACDu
#define FLASH_MAP_MAX_PARTITIONS 64u

#pragma pack(push, 1)
/* One partition of the flash map (32 bytes). */
typedef struct FlashPartition {
    uint32_t fp_u32Address;  /* 0 */
    uint32_t fp_u32Length;   /* 4 */
    uint8_t fp_u8BlockNum;   /* 8 */
    uint8_t fp_u8Copy;       /* 9 */
    uint16_t fp_u16Type;     /* 10 */
    uint8_t fp_au8Reserved[4];
    char fp_achName[16];     /* 16: zero-terminated */
} FlashPartition;

/* The flash map header (2056 bytes at the header's Flash Map Header Offset). */
typedef struct FlashMapHeader {
    uint32_t fmh_u32Reserved;        /* 0: not interpreted */
    uint32_t fmh_u32PartitionCount;  /* 4: Flash Partition Count */
    FlashPartition fmh_aPartitions[64];
} FlashMapHeader;
#pragma pack(pop)

/* The 256-byte header at file OFFSET of PATH into HEADER. */
TIDECORE_API uint32_t ih_ReadImgHeader(const char *path, ImgHeader *header, uint32_t offset);
/* The flash map at HEADER's Flash Map Header Offset into MAP. */
TIDECORE_API uint32_t ih_ReadFlashMapHeader(const char *path, const ImgHeader *header, FlashMapHeader *map);
/* Appends the 256 or 2056 bytes to PATH (made when missing). */
TIDECORE_API uint32_t ih_WriteImgHeader(const char *path, const ImgHeader *header);
TIDECORE_API uint32_t ih_WriteFlashMapHeader(const char *path, const FlashMapHeader *map);
/* Every field to standard output between lines of 80 "-". */
TIDECORE_API void ih_PrintImgHeader(const ImgHeader *header);
TIDECORE_API void ih_PrintFlashMapHeader(const FlashMapHeader *map);

/* 1 when valid, else 0: CheckSum Type 1-2; Compression Format 1-5;
 * FlashType 1-30; Product Type 1, 3, 4, 5, 128 or 129; the signature
 * 0xAB105ACD. */
TIDECORE_API int ih_ValidateCheckSumType(uint32_t value);
TIDECORE_API int ih_ValidateCompressionFormat(uint32_t value);
TIDECORE_API int ih_ValidateFlashType(uint32_t value);
TIDECORE_API int ih_ValidateProductType(uint32_t value);
TIDECORE_API int ih_ValidateCvxSignature(uint32_t value);

/* The POSIX cksum value of LENGTH bytes of PATH from OFFSET (fewer when the
 * file ends first); 0 when the file cannot be opened or positioned. */
TIDECORE_API uint32_t cksum32(const char *path, uint32_t offset, uint32_t length);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(FlashPartition) == 32, "FlashPartition is 32 bytes");
static_assert(offsetof(FlashPartition, fp_achName) == 16, "");
static_assert(sizeof(FlashMapHeader) == 2056, "FlashMapHeader is 2056 bytes");
#else
_Static_assert(sizeof(FlashPartition) == 32, "FlashPartition is 32 bytes");
_Static_assert(sizeof(FlashMapHeader) == 2056, "FlashMapHeader is 2056 bytes");
#endif

#endif
