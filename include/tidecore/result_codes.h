/* Result codes of the storage library and their texts.
 *
 * Every Tidecore function returns a 32-bit unsigned result code; 0 is
 * success. Library codes are grouped by area (0x1xx general, 0x4xx commands
 * and parameters, 0x10xx interface state, 0x4xxx object ids, 0x80xx
 * configuration and flash, ...). A code whose top four bits are 0100 carries
 * a firmware completion:
 *
 *   0x40000000 | sense key << 24 | ASC << 16 | ASCQ << 8 | completion status
 *
 * and 0x80000000 means the request is still pending.
 *
 * No C++ exception leaves any Tidecore function. A call that runs out of
 * memory returns 0x101 "out of memory"; one that the system refuses a thread
 * or a lock returns 0x105, and any other fault inside 0x106. Calls whose
 * result is no result code say what they give instead. */
#ifndef TIDECORE_RESULT_CODES_H
#define TIDECORE_RESULT_CODES_H

#include <stdint.h>

#include "tidecore/export.h"

/* C++ gives the enumerations their 32-bit unsigned type. C11 enumerators are
 * ints, so there a code past INT_MAX (0x80000000) takes the int of the same
 * bits, which compares equal to the uint32_t result it names. */
#ifdef __cplusplus
#define TIDECORE_U32_ENUM : uint32_t
#define TIDECORE_ENUM_VALUE(value) value
#else
#define TIDECORE_U32_ENUM
#define TIDECORE_ENUM_VALUE(value) ((int)(value))
#endif

/* Named library result codes (see result_code_list.h for the texts). */
enum I2ResultCode TIDECORE_U32_ENUM {
#define TIDECORE_RESULT_CODE(name, code, text) name = TIDECORE_ENUM_VALUE(code),
#include "tidecore/result_code_list.h"
#undef TIDECORE_RESULT_CODE
};

/* Keys of the firmware's completion texts (see firmware_key_list.h). */
enum I2FirmwareKey TIDECORE_U32_ENUM {
#define TIDECORE_FIRMWARE_KEY(name, key, text) name = TIDECORE_ENUM_VALUE(key),
#include "tidecore/firmware_key_list.h"
#undef TIDECORE_FIRMWARE_KEY
};

/* Bits that mark a firmware error code, and the value they take. */
#define I2_CMIC_ERROR_MASK 0xF0000000u
#define I2_CMIC_ERROR_FLAG 0x40000000u

/* Least buffer length getCMICErrorDescription() needs. */
#define I2_CMIC_DESCRIPTION_LENGTH 60u

TIDECORE_BEGIN_DECLS

/* The English text of any result code; never null, never to be freed.
 * Codes with the top bit set read as 0x80000000 ("request is pending").
 * A firmware error code is described by its firmware completion (keyed by
 * ASC << 8 | ASCQ when the ASCQ is 0x50 or more, else by the ASCQ when the
 * ASC is not zero); one without a text of its own, or without any ASC and
 * ASCQ, reads "f/w returns an error code". Unknown codes read
 * "unknown error". */
TIDECORE_API const char* getErrorDescription(uint32_t code);

/* 1 when CODE is a firmware error code (top four bits 0100), else 0. */
TIDECORE_API int isCMICErrorCode(uint32_t code);

/* Builds the firmware error code for completion STATUS with the sense data
 * SENSE of LENGTH bytes (fixed or descriptor format). A status of 0 gives 0.
 * Sense bytes beyond LENGTH are never read; missing fields count as 0, and
 * SENSE may be null when LENGTH is 0. */
TIDECORE_API uint32_t formCMICErrorCode(uint8_t status, const uint8_t* sense, uint32_t length);

/* The parts of a firmware error code: sense key (bits 24-27), ASC (bits
 * 16-23), ASCQ (bits 8-15) and completion status (bits 0-7). */
TIDECORE_API uint8_t getCMICErrorSenseKey(uint32_t code);
TIDECORE_API uint8_t getCMICErrorAsc(uint32_t code);
TIDECORE_API uint8_t getCMICErrorAscq(uint32_t code);
TIDECORE_API uint8_t getCMICErrorStatus(uint32_t code);

/* Writes "completion status: 0x%02X sense key: 0x%01X asc: 0x%02X ascq:
 * 0x%02X" for CODE into OUT. Returns 0, 0x402 for a null OUT, or 0x107 when
 * LENGTH is below I2_CMIC_DESCRIPTION_LENGTH (OUT is then left untouched). */
TIDECORE_API uint32_t getCMICErrorDescription(uint32_t code, char* out, uint32_t length);

TIDECORE_END_DECLS

#endif
