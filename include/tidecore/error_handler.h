/* The error handler: the log every storage function writes to.
 *
 * A handler writes each line to any of standard output, the system log and
 * a size-limited file. Every line starts with the local time
 * ("MM/DD/YYYY hh:mm:ss") and " [name:process id:thread id] ". Lines from
 * threads that share a handler never interleave, and a multi-line data dump
 * stays together. A null handler turns logging off: every log call is then
 * a no-op. */
#ifndef TIDECORE_ERROR_HANDLER_H
#define TIDECORE_ERROR_HANDLER_H

#include <stdint.h>

#include "tidecore/export.h"

/* Sink bits of a handler. */
#define ERROR_HANDLER_STDOUT 0x1u
#define ERROR_HANDLER_SYSLOG 0x2u
#define ERROR_HANDLER_FILE 0x4u
#define ERROR_HANDLER_FOURTH 0x8u

/* Levels: 1 errors, 2 information as well, 3 data dumps as well; 0 nothing. */
#define ERROR_HANDLER_LEVEL_ERROR 1u
#define ERROR_HANDLER_LEVEL_INFO 2u
#define ERROR_HANDLER_LEVEL_DATA 3u

#define ERROR_HANDLER_MAX_PATH 255u
#define ERROR_HANDLER_MAX_NAME 8u

typedef struct ErrorHandlerConfig {
    uint8_t stdoutFlag;   /* write lines to standard output */
    uint8_t syslogFlag;   /* write lines to the system log */
    uint8_t fileFlag;     /* write lines to filePath */
    uint8_t fourthFlag;   /* kept in the sink bits; writes nowhere */
    uint8_t level;        /* see ERROR_HANDLER_LEVEL_* */
    uint32_t fileSizeKB;  /* file limit: fileSizeKB x 1024 / 80 lines; 0 for no limit */
    const char* filePath; /* at most ERROR_HANDLER_MAX_PATH characters */
    const char* name;     /* at most ERROR_HANDLER_MAX_NAME characters are kept; "NONAME" when null or empty */
} ErrorHandlerConfig;

typedef struct ErrorHandler ErrorHandler;

#if defined(__GNUC__)
#define TIDECORE_PRINTF(format_index, first_arg) __attribute__((format(printf, format_index, first_arg)))
#else
#define TIDECORE_PRINTF(format_index, first_arg)
#endif

TIDECORE_BEGIN_DECLS

/* Makes a handler from CONFIG into *HANDLER and writes "Error Log started".
 * With the file flag the file is created empty first (symbolic links are not
 * followed). Returns 0, 0x402 for a null argument, 0x113 for a path over 255
 * characters, 0x105 when the file cannot be created (with
 * "createErrorhandler failed - (errno) - text" on standard output), or 0x101
 * when memory runs out. */
TIDECORE_API uint32_t createErrorHandler(ErrorHandler** handler, const ErrorHandlerConfig* config);

/* Frees *HANDLER and sets it to null. 0x402 for a null HANDLER. */
TIDECORE_API uint32_t destroyErrorHandler(ErrorHandler** handler);

/* The four message calls write nothing of a message that they run out of
 * memory to form or write; the caller goes on. */

/* An information line, written at level 2 and up (system log priority 6). */
TIDECORE_API void logInfoMsg(ErrorHandler* handler, const char* format, ...) TIDECORE_PRINTF(2, 3);

/* "ERR " + message + " - (0x<code>) <text of code>", at level 1 and up
 * (priority 3). */
TIDECORE_API void logErrMsg(ErrorHandler* handler, uint32_t code, const char* format, ...)
    TIDECORE_PRINTF(3, 4);

/* message + " - syserr: (<errno>) <its text>", at level 1 and up (priority
 * 3). errno is read on entry and left as it was. */
TIDECORE_API void logSysErrMsg(ErrorHandler* handler, const char* format, ...) TIDECORE_PRINTF(2, 3);

/* message + " (DATA length <length>)" and then LENGTH bytes of DATA as hex
 * lines of up to 16 bytes ("%04x-%04x:" and " %02x" per byte), at level 3
 * and up (priority 6). */
TIDECORE_API void logDataMsg(ErrorHandler* handler, const void* data, uint32_t length, const char* format, ...)
    TIDECORE_PRINTF(4, 5);

/* Renders one dump line of up to 16 bytes of DATA whose first byte lies at
 * OFFSET: "%04x-%04x:" (first and last offset) and " %02x" per byte. Writes
 * at most OUTLENGTH bytes including the terminator. Returns 0, 0x402 for a
 * null argument or a LENGTH of 0 or above 16, 0x107 when OUT is too small. */
TIDECORE_API uint32_t getByteHexString(char* out, uint32_t outLength, const uint8_t* data, uint32_t length,
                                       uint32_t offset);

/* The same for up to 8 16-bit words: "%04x-%04x:" (byte offsets of the
 * first and last byte) and " %04x" per word. */
TIDECORE_API uint32_t getWordHexString(char* out, uint32_t outLength, const uint16_t* words, uint32_t count,
                                       uint32_t offset);

TIDECORE_END_DECLS

#endif
