/* The web-API pass-through and the CVXF image services.
 *
 * Devices whose product id lies in 0x4800-0x49FF run a web service inside the
 * controller that the host cannot reach over a network. The library hands the
 * controller a command line for its own HTTP client (0x2307), which runs it
 * against "http://127.0.0.1:8080" and keeps the answer under a sequence
 * number; a second command (0x2308) reads the answer back. All calls give
 * 0x1001 without a storage client. */
#ifndef TIDECORE_I2_WEBAPI_H
#define TIDECORE_I2_WEBAPI_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* The most text a command line may come to once " -o /tmp/webN" is added:
 * 959 characters and the terminator fill the 1024-byte transfer behind its
 * 64-byte header. */
#define I2_WEBAPI_COMMAND_MAX 959u
#define I2_WEBAPI_ANSWER_SIZE 65535u

/* Runs COMMAND on the controller and reads its answer into ANSWER (SIZE
 * bytes), zero-terminated and cut at the answer's real length. Up to 12
 * reads, one second apart, wait for an answer that is not empty; a read the
 * device answers "the Seq number is not found" is retried up to 10 times.
 * An answer of more than 65,471 bytes is read in pieces (65,471 bytes when it
 * is at most 130,942 bytes, else 61,440) and must fit ANSWER with its
 * terminator (else 0x107). Results: the code of the last read; 0x1104 when no
 * answer came; 0x402 for null pointers, a SIZE of 0, or a command line that
 * does not fit; 0x101 without memory. */
TIDECORE_API uint32_t i2_sendPassThruCurlCommand(uint64_t device, uint32_t session, const char *command,
                                                 char *answer, uint32_t size);
/* The same call; an answer is always read in as many pieces as its length
 * needs. */
TIDECORE_API uint32_t i2_sendPassThruCurlCommandBigFile(uint64_t device, uint32_t session, const char *command,
                                                        char *answer, uint32_t size);

#pragma pack(push, 1)
/* The flash status of a CVXF image (4 bytes). */
typedef struct CvxfFlashStatus {
    uint8_t fp_u8Status;     /* "status" */
    uint8_t fp_u8Reserved;   /* "options" */
    uint8_t fp_u8Stage;      /* "stage" */
    uint8_t fp_u8Percentage; /* "percent" */
} CvxfFlashStatus;

/* What the device reads from a CVXF image (88 bytes); texts are cut to their
 * fields and zero-terminated. */
typedef struct CvxfImageInfo {
    uint32_t u32FWType;         /* 0: "fw_type" */
    char u8ImageType[16];       /* 4: "img_type" */
    char u8ImageVersion[32];    /* 20: "img_version" */
    uint32_t u32ImageSize;      /* 52: "img_size" */
    char u8BuildDate[16];       /* 56: "build_date" */
    char u8FlashDate[16];       /* 72: "flash_date" */
} CvxfImageInfo;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(CvxfFlashStatus) == 4, "");
static_assert(sizeof(CvxfImageInfo) == 88, "");
static_assert(offsetof(CvxfImageInfo, u32ImageSize) == 52, "");
static_assert(offsetof(CvxfImageInfo, u8FlashDate) == 72, "");
#else
_Static_assert(sizeof(CvxfFlashStatus) == 4, "");
_Static_assert(sizeof(CvxfImageInfo) == 88, "");
#endif

/* The CVXF services of a web-API device, each one command line through
 * i2_sendPassThruCurlCommand (POST .../service/flashstart, GET flashstatus,
 * POST flashanalyze, POST flashfinalize). The start and the finalisation
 * return the pass-through's code; the status and the analysis fill their
 * record from the first element of the answer's "data" and return the
 * answer's non-zero "error_code" (0x1104 when the answer holds no element). */
TIDECORE_API uint32_t i2_flashCVXFImage(uint64_t device, uint32_t session);
TIDECORE_API uint32_t i2_getFlashCVXFImageStatus(uint64_t device, uint32_t session, CvxfFlashStatus *status);
TIDECORE_API uint32_t i2_analyzeCVXFImage(uint64_t device, uint32_t session, CvxfImageInfo *info);
TIDECORE_API uint32_t i2_finializeCVXFImage(uint64_t device, uint32_t session);
/* Logs the delete command line and returns 0; nothing is sent. */
TIDECORE_API uint32_t i2_flashDeleteCVXFImage(void);

TIDECORE_END_DECLS

#endif
