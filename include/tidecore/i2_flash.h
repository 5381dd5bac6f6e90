/* Firmware images and the flash process: the caller records that describe an
 * image file, the checks that an image fits the controller, and the calls
 * that lock the subsystem, stream an image to it in pieces, verify, program
 * and end the update.
 *
 * Every i2_ call returns a result code (result_codes.h) and answers 0x1001
 * when the library is not initialised; a missing required pointer gives
 * 0x402. Image files are opened read-only and closed on every path; nothing
 * is read beyond the bytes a file holds.
 *
 * The process, in order: i2_initializeFlashProcess (the configuration lock
 * for 3600 s) -> i2_checkFlashImage (or the CVXF or EFI check) ->
 * i2_transferFlashImage (or the CVXF or EFI transfer) -> i2_verifyFlashImage
 * -> i2_flashImage -> i2_getFlashProgress, polled until the caller sees
 * completion -> i2_finalizeFlashProcess. A CPLD update: i2_initializeCPLDProcess
 * -> i2_getCPLDImageInfo -> i2_flashCPLDBin once per part ->
 * i2_getCPLDProgress -> i2_finalizeCPLDProcess. The library keeps one lock
 * record for image updates and one for CPLD updates; the "Ex" calls take the
 * caller's own record instead. */
#ifndef TIDECORE_I2_FLASH_H
#define TIDECORE_I2_FLASH_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* Sizes and markers of the image layouts. */
#define GV_IMAGE_HEADER_SIZE 128u
#define IMG_HEADER_SIZE 256u
#define CPLD_HEADER_SIZE 128u
#define USB_HEADER_SIZE 128u
#define INIT_STRING_BLOCK_SIZE 8216u
#define INIT_STRING_MAX_PARTS 6u
#define FLASH_PIECE_PAYLOAD 60000u  /* payload bytes of one transfer piece at most */
#define IMAGE_CHUNK_HEADER_SIZE 64u
#define FLASH_VERSION_INFO_MIN 192u /* least buffer of i2_getFlashImageVersionInfo */
#define CPLD_PROGRESS_SIZE 76u

#pragma pack(push, 1)

/* The init-string parts an image holds (out of the image check). */
typedef struct InitStringInfo {
    uint32_t rpi_u32TotalInitStringCount; /* 0: parts found, at most 6 */
    uint32_t rpi_u32FDLCountPosition;     /* 4: file byte of the FDL header's count: 10 (.fdl) or 138 (.img) */
    uint16_t rpi_u16ProdId[6];            /* 8: the product id each part serves */
    uint32_t rpi_u16PartPosition[6];      /* 20: file offset of each part (32-bit entries) */
} InitStringInfo;

/* What the transfer is and where the image lies. */
typedef struct FlashTransfer {
    uint8_t rpf_u8TransferKind;     /* 0: must be 0 */
    uint8_t rpf_u8SkipCheck;        /* 1: non-zero skips the controller-match check; the header is never sent */
    uint16_t rpf_u16ProductId;      /* 2: the target controller's product id (byte 3 the family) */
    uint8_t rpf_u8CPLDCounts;       /* 4: in/out */
    uint8_t rpf_u8IsNeedSendHeader; /* 5: out of the check, in to the transfer */
    uint8_t rpf_au8Reserved6[2];
    char rpf_u8ImageFilePath[256];  /* 8: zero-terminated */
} FlashTransfer;

/* The caller's record of one image (308 bytes). */
typedef struct FlashImageParam {
    FlashTransfer rpf_uTransfer;      /* 0 */
    InitStringInfo rpf_ipiInitString; /* 264 */
} FlashImageParam;

/* The CPLD parts of an image (28 bytes). */
typedef struct CpldImageParam {
    uint32_t cpld_u32ProductId;      /* 0: product id of the matching part (out) */
    uint32_t cpld_u32cpldImagesize;  /* 4: data size of the matching part */
    uint32_t cpld_u32Reserved;       /* 8: cleared by the scan */
    uint32_t cpld_u32totalskipsize;  /* 12: bytes in front of the matching part's data, from the USB part's end */
    uint32_t cpld_u32ChipType;       /* 16: CPLD chip type of the matching part */
    uint32_t cpld_u32TotalImageSize; /* 20: sum of all CPLD data sizes */
    uint32_t cpld_u32Count;          /* 24: CPLD parts */
} CpldImageParam;

/* The USB bridge part of an image (92 bytes). */
typedef struct UsbImageParam {
    uint32_t usb_u32checkUSB;       /* 0: 1 when the image holds a USB part */
    uint32_t usb_u32USBImagesize;   /* 4 */
    uint8_t usb_u8VersionMajor;     /* 8 */
    uint8_t usb_u8VersionMinor;     /* 9 */
    uint8_t usb_u8VersionBuild;     /* 10 */
    uint8_t usb_u8Reserved11;
    uint32_t usb_u32VersionFourth;  /* 12 */
    uint8_t usb_au8Reserved16[2];
    uint16_t usb_u16VendorId;       /* 18 */
    uint16_t usb_u16ProductId;      /* 20 */
    uint8_t usb_u8NvramOption;      /* 22 */
    char usb_achVendor[16];         /* 23 */
    char usb_achVolumeName[24];     /* 39 */
    char usb_achProductName[24];    /* 63 */
    uint8_t usb_u8Reserved87;
    uint32_t usb_u32Source;         /* 88: 1 the USB part of an image file, 0 a whole file of USB firmware */
} UsbImageParam;

/* How the image size of the CRC check is known (8 bytes). */
typedef struct FdlCheckParam {
    uint32_t fdl_u32checkfwversion; /* 0: 1 takes the image size below */
    uint32_t fdl_u32ImageSize;      /* 4 */
} FdlCheckParam;

/* The configuration lock as the lock request returns it (16 bytes). */
typedef struct ConfigLockRecord {
    uint8_t rdl_u8Locked;    /* 0: 1 while the lock is held */
    uint8_t rdl_u8LockKey;   /* 1: the key every command of the process carries */
    uint8_t rdl_au8Reserved2[6];
    uint64_t rdl_u64Time;    /* 8: the lock's time value (device clock) */
} ConfigLockRecord;

#pragma pack(pop)

/* What i2_getFDLImageInfo reports (not packed: the flag, then the size at
 * byte 4). */
typedef struct FdlImageInfo {
    uint8_t fii_u8Flag;     /* 1 when the FDL header's image type (byte 48) is 2 */
    uint32_t fii_u32Size;   /* the FDL header's image size (bytes 40-43) */
} FdlImageInfo;

/* ---- Image files --------------------------------------------------------- */

/* The first 128 bytes (families 0x42-0x47, 0x88) or 256 bytes (others) of
 * the image file into OUT (256 bytes); 0x103 cannot open, 0x11D a file
 * shorter than that. */
TIDECORE_API uint32_t i2_getFlashImageHeader(uint64_t device, uint32_t session, const FlashImageParam *param,
                                             void *out);
/* Reads up to 3,932,100 bytes; for a file beginning "CV": flag 1 when byte 48
 * is 2, size the 32-bit at bytes 40-43. 0x101, 0x103. */
TIDECORE_API uint32_t i2_getFDLImageInfo(const FlashImageParam *param, FdlImageInfo *info);
/* The CPLD part for the controller of information records PAGE0 and PAGE1
 * (offsets from their tags): 0 or 0x100000B; always 0 when bit 1 of the
 * controller's CPLD chip type (page-1 byte 82) is set. */
TIDECORE_API uint32_t i2_getCPLDImageInfo(const FlashImageParam *param, CpldImageParam *cpld,
                                          const UsbImageParam *usb, const void *page0, const void *page1);
/* The same, reading controller 0's information itself. */
TIDECORE_API uint32_t i2_getCPLDImageInfoEx(uint64_t device, uint32_t session, const FlashImageParam *param,
                                            CpldImageParam *cpld, const UsbImageParam *usb);
/* The "USB_PART" within the first 3,932,100 bytes into USB; 0 also when none
 * is found (usb_u32checkUSB then stays as it was, the size 0). 0x101, 0x103. */
TIDECORE_API uint32_t i2_getUSBImageInfo(const FlashImageParam *param, UsbImageParam *usb);
/* Whether the image fits the controller of the controller information reply
 * BUFFER (pages 0 and 1 of controller 0, 65535 bytes at most read): family
 * 0x42-0x47 or 0x88 (else 0x117); the init-string parts (families 0x43-0x47);
 * an ".fdl" path passes here; the controller-match check; the CPLD count; the
 * CRC-32 of the image proper (0x8059 on a mismatch). An image whose CRC range
 * is empty, or a file shorter than its header, is refused (0x8055). */
TIDECORE_API uint32_t i2_checkFlashImage(uint64_t device, uint32_t session, const void *buffer,
                                         FlashImageParam *param, UsbImageParam *usb, CpldImageParam *cpld,
                                         const FdlCheckParam *fdl);
/* The same after reading controller 0's information itself. */
TIDECORE_API uint32_t i2_checkFlashImageEx(uint64_t device, uint32_t session, FlashImageParam *param,
                                           UsbImageParam *usb, CpldImageParam *cpld, const FdlCheckParam *fdl);
/* A web-API device image: longer than 256 bytes, its header (copied to OUT,
 * 256 bytes) with a product type whose bits 9-15 give 0x4800; else 0x8055. */
TIDECORE_API uint32_t i2_checkCVXFFlashImage(uint64_t device, uint32_t session, const FlashImageParam *param,
                                             void *out);

/* ---- The flash process --------------------------------------------------- */

/* Takes the configuration lock for 3600 s into the library's image-update
 * record (the Ex form: into LOCK; the CPLD form: into the CPLD record). A
 * refused lock leaves the record as it was and returns the refusal. */
TIDECORE_API uint32_t i2_initializeFlashProcess(uint64_t device, uint32_t session);
TIDECORE_API uint32_t i2_initializeFlashProcessEx(uint64_t device, uint32_t session, ConfigLockRecord *lock);
TIDECORE_API uint32_t i2_initializeCPLDProcess(uint64_t device, uint32_t session);

/* Streams a controller image with the image-update record's key (Ex: LOCK's
 * key): announces its size (0x1D01 sub-operation 0), then pieces of at most
 * 60,000 bytes behind a 64-byte header. The image's header, CPLD and USB
 * parts are left out as the check found them; with init-string parts only
 * the controller's part is sent. A file that ends before the announced size
 * gives 0x11D; a size that is 0 or more than the file holds is refused
 * before anything is sent. The first failing command ends the transfer. */
TIDECORE_API uint32_t i2_transferFlashImage(uint64_t device, uint32_t session, FlashImageParam *param,
                                            const UsbImageParam *usb, const CpldImageParam *cpld,
                                            const FdlCheckParam *fdl);
TIDECORE_API uint32_t i2_transferFlashImageEx(uint64_t device, uint32_t session, FlashImageParam *param,
                                              const ConfigLockRecord *lock, const UsbImageParam *usb,
                                              const CpldImageParam *cpld, const FdlCheckParam *fdl);
/* The whole file of a web-API device image, with LOCK's key or, when LOCK is
 * null, the image-update record's. */
TIDECORE_API uint32_t i2_transferCVXFFlashImage(uint64_t device, uint32_t session, const FlashImageParam *param,
                                                const ConfigLockRecord *lock);
/* The whole file of EFI firmware (byte 10 is 1 and byte 38 is 14, else
 * 0x8055 before any command), with the image-update record's key. */
TIDECORE_API uint32_t i2_transferEFIFW(uint64_t device, uint32_t session, const FlashImageParam *param);

/* Asks the controller to verify the transferred image (0x1D01 sub-operation
 * 1). UNUSED must not be null; it is not read. */
TIDECORE_API uint32_t i2_verifyFlashImage(uint64_t device, uint32_t session, const void *unused);
TIDECORE_API uint32_t i2_verifyFlashImageEx(uint64_t device, uint32_t session, const void *unused,
                                            const ConfigLockRecord *lock);
/* Programs the flash (0x1D01 sub-operation 4). */
TIDECORE_API uint32_t i2_flashImage(uint64_t device, uint32_t session);
/* 0x1D01 with SUBOPERATION; then, unless the image file carries the
 * expander marker (bytes 245-252 "09/23/22"), waits 20 seconds. */
TIDECORE_API uint32_t i2_flashImageEx(uint64_t device, uint32_t session, uint8_t suboperation,
                                      const FlashImageParam *param);
TIDECORE_API uint32_t i2_flashImageExEx(uint64_t device, uint32_t session, uint8_t suboperation,
                                        const ConfigLockRecord *lock, const FlashImageParam *param);
/* The flash progress value (0x1D03, reply bytes 64-71). */
TIDECORE_API uint32_t i2_getFlashProgress(uint64_t device, uint32_t session, uint64_t *progress);
/* The flash image version information (0x0360) for the 2-byte SELECTOR into
 * BUFFER; 0x107 for a SIZE below 192, without a command. */
TIDECORE_API uint32_t i2_getFlashImageVersionInfo(uint64_t device, uint32_t session, const uint8_t *selector,
                                                  void *buffer, uint32_t size);

/* Ends the process: without a held image-update lock 0 at once; else tells
 * the controller (0x1D01 sub-operation 3, whatever it answers), clears the
 * record and releases the lock, returning the release's code. */
TIDECORE_API uint32_t i2_finalizeFlashProcess(uint64_t device, uint32_t session);
/* The same for the caller's LOCK (0x4000 when it is not held); LOCK is not
 * cleared. The release is this session's own, never a forced one. */
TIDECORE_API uint32_t i2_finalizeFlashProcessEx(uint64_t device, uint32_t session, const ConfigLockRecord *lock);
/* Releases a held CPLD-update lock (its record cleared); else 0. */
TIDECORE_API uint32_t i2_finalizeCPLDProcess(uint64_t device, uint32_t session);

/* Sends the controller's CPLD part as one 0x1D04 piece with LOCK's key or,
 * when LOCK is null, the CPLD-update record's. 0x8057 for a product outside
 * the CPLD list (unless the record's byte 1 is set), 0x8055 when no part is
 * found, 0x11D when nothing could be read; a part of another family than
 * 0x42 larger than one piece (65,471 bytes) is refused (0x8055). */
TIDECORE_API uint32_t i2_flashCPLDBin(uint64_t device, uint32_t session, FlashImageParam *param,
                                      const ConfigLockRecord *lock, const UsbImageParam *usb,
                                      const CpldImageParam *cpld, const FdlCheckParam *fdl);
TIDECORE_API uint32_t i2_win_flashCPLDBin(uint64_t device, uint32_t session, FlashImageParam *param,
                                          const UsbImageParam *usb, const CpldImageParam *cpld,
                                          const FdlCheckParam *fdl);
/* The 76-byte CPLD progress reply (0x1D05) into BUFFER. */
TIDECORE_API uint32_t i2_getCPLDProgress(uint64_t device, uint32_t session, void *buffer);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(InitStringInfo) == 44, "");
static_assert(sizeof(FlashTransfer) == 264, "");
static_assert(sizeof(FlashImageParam) == 308, "FlashImageParam is 308 bytes");
static_assert(offsetof(FlashImageParam, rpf_ipiInitString) == 264, "");
static_assert(offsetof(FlashImageParam, rpf_ipiInitString.rpi_u16ProdId) == 272, "");
static_assert(offsetof(FlashImageParam, rpf_ipiInitString.rpi_u16PartPosition) == 284, "");
static_assert(sizeof(CpldImageParam) == 28, "CpldImageParam is 28 bytes");
static_assert(sizeof(UsbImageParam) == 92, "");
static_assert(offsetof(UsbImageParam, usb_u16VendorId) == 18, "");
static_assert(offsetof(UsbImageParam, usb_achVendor) == 23, "");
static_assert(offsetof(UsbImageParam, usb_achProductName) == 63, "");
static_assert(offsetof(UsbImageParam, usb_u32Source) == 88, "");
static_assert(sizeof(ConfigLockRecord) == 16 && offsetof(ConfigLockRecord, rdl_u64Time) == 8, "");
#else
_Static_assert(sizeof(FlashImageParam) == 308, "FlashImageParam is 308 bytes");
_Static_assert(sizeof(CpldImageParam) == 28, "CpldImageParam is 28 bytes");
_Static_assert(sizeof(UsbImageParam) == 92, "UsbImageParam is 92 bytes");
_Static_assert(sizeof(ConfigLockRecord) == 16, "ConfigLockRecord is 16 bytes");
#endif

#endif
