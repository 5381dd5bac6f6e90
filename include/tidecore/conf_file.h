/* Plain-text configuration files of "tag = value" lines.
 *
 * A line ends at a newline or at the end of the file and holds at most 303
 * characters (the rest of a longer line is dropped). "#" starts a comment
 * to the end of the line, unless a backslash stands before it: the
 * backslash is dropped and the "#" kept. A line matches TAG when it begins
 * with TAG's characters (a prefix: "FakeEvent" also matches "FakeEventX")
 * and an "=" follows somewhere after them; the value is the text after that
 * "=" without leading and trailing blanks. Every lookup reads from the start
 * of the file. */
#ifndef TIDECORE_CONF_FILE_H
#define TIDECORE_CONF_FILE_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

typedef struct ConfFile ConfFile;

/* Reads the conf file at PATH into *HANDLE: 0; 0x103 "file is not found"
 * when it cannot be opened or read, or is no regular file (a FIFO or a
 * device is never waited on); 0x101 "out of memory"; 0x402 for a null
 * HANDLE or PATH. Only the first 65536 bytes of the file are read; the
 * lookups see the file as it was then. */
TIDECORE_API uint32_t createConfFile(ConfFile **handle, const char *path);

/* Closes and frees *HANDLE and clears it: 0 (also for a null *HANDLE);
 * 0x402 for a null HANDLE. */
TIDECORE_API uint32_t destroyConfFile(ConfFile **handle);

/* The value of the first line of TAG whose value is not empty, else
 * DEFAULTVALUE (also for a null HANDLE), into BUFFER of SIZE bytes: 0;
 * 0x107 "buffer is too small", BUFFER untouched, when that text has SIZE or
 * more characters; 0x402 for a null TAG, DEFAULTVALUE or BUFFER. */
TIDECORE_API uint32_t getConfFileString(ConfFile *handle, const char *tag, const char *defaultValue,
                                        char *buffer, uint32_t size);

/* The number that the value of the first line of TAG begins with (decimal,
 * optional sign; lines whose value does not are passed over), else
 * DEFAULTVALUE (also for a null HANDLE): 0; 0x402 for a null TAG or NUMBER. */
TIDECORE_API uint32_t getConfFileInt(ConfFile *handle, const char *tag, int32_t defaultValue, int32_t *number);

TIDECORE_END_DECLS

#endif
