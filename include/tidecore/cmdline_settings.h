/* Settings given on a command line as one quoted argument of option=value
 * words joined by commas ("name=x, size=2GB"), and id lists ("1~3,7").
 *
 * Result codes: 0x2013 invalid setting parameters (8211), 0x2014 value too
 * long (8212), 0x2015 not quoted (8213), 0x2016 empty value (8214), 0x100
 * absent (256), 0x402 invalid parameter (1026), 0x404 input too long (1028),
 * 0x106 (262) a null id list. Names compare in any case. A number that does
 * not fit its field is refused as a bad value, never wrapped. */
#ifndef TIDECORE_CMDLINE_SETTINGS_H
#define TIDECORE_CMDLINE_SETTINGS_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* The longest settings text (with its quotes). */
#define CMDLINE_SETTINGS_MAX_LENGTH 278u
/* The size of the message buffer of cliparse_validateCmdLineSettings. */
#define CMDLINE_MESSAGE_SIZE 300u

/* Splits the quoted TEXT in place into its words: the quotes are dropped,
 * the rest is cut at commas, blanks around each word trimmed. WORDS (one
 * entry more than TEXT has commas) receives the words in order, *COUNT
 * their number. 0x2015 when TEXT is not quoted, 0x2013 for a word that is
 * empty or shorter than 3 characters, 0x404 for a TEXT longer than 278. */
TIDECORE_API uint32_t processCmdLineSettings(char *text, char **words, uint32_t *count);

/* TEXT in place from after its first double quote, its last character
 * removed: 0, or 0x404 for a TEXT longer than 278. */
TIDECORE_API uint32_t processConsolecmd(char *text);

/* Checks that each of the COUNT WORDS is NAME=VALUE with one of the NAMECOUNT
 * allowed NAMES: 0, or 0x2013 with MESSAGE (CMDLINE_MESSAGE_SIZE bytes)
 * "-%c: invalid setting format" for a word without a name or "-%c: invalid
 * setting option - %s" naming an unknown name, OPTION the letter. */
TIDECORE_API uint32_t cliparse_validateCmdLineSettings(char *message, char option, char **words,
                                                       const char **names, uint32_t count, uint32_t nameCount);

/* The value of the first word NAME[blanks]=VALUE into VALUE (CAPACITY
 * bytes), blanks around it trimmed: 0; 0x100 when no word names it; 0x2014
 * when it does not fit; 0x2016 when it is empty. */
TIDECORE_API uint32_t retrieveCmdLineSettings(char **words, uint32_t count, const char *name, char *value,
                                              uint32_t capacity);

/* The value of NAME as a text: without one, DEFAULTVALUE (cut to CAPACITY -
 * 1 characters) and 0; else as retrieveCmdLineSettings. */
TIDECORE_API uint32_t getCmdLineSettingsString(char **words, uint32_t count, const char *name,
                                               const char *defaultValue, char *value, uint32_t capacity);

/* The value of NAME as a decimal number: without one, DEFAULTVALUE and 0;
 * 0x2013 when it is not all digits or above 4294967295; an empty or
 * overlong value gives DEFAULTVALUE and 0x402. */
TIDECORE_API uint32_t getCmdLineSettingsUint(char **words, uint32_t count, const char *name,
                                             uint32_t defaultValue, uint32_t *value);

/* The value of NAME as yes/enable (1) or no/disable (0): without one,
 * DEFAULTVALUE and 0; another value gives DEFAULTVALUE and 0x402. */
TIDECORE_API uint32_t getCmdLineSettingsBoolean(char **words, uint32_t count, const char *name,
                                                uint8_t defaultValue, uint8_t *value);

/* The value of NAME (at most 31 characters) as a size (decod_getSize, or
 * decod_getSize1000Based): an empty or absent value gives DEFAULTVALUE and 0. */
TIDECORE_API uint32_t getCmdLineSettingsSize(char **words, uint32_t count, const char *name,
                                             uint64_t defaultValue, uint64_t *value);
TIDECORE_API uint32_t getCmdLineSettingsSize1000Based(char **words, uint32_t count, const char *name,
                                                      uint64_t defaultValue, uint64_t *value);

/* TEXT as a decimal number of digits only between MINIMUM and MAXIMUM (both
 * included) into *VALUE: 0, else 0x2013. */
TIDECORE_API uint32_t retrieveCmdLineSettingsUint(const char *text, uint32_t *value, uint32_t minimum,
                                                  uint32_t maximum);
TIDECORE_API uint32_t retrieveCmdLineSettingsUint_Extend(const char *text, uint64_t *value, uint64_t minimum,
                                                         uint64_t maximum);

/* TEXT as a size (decod_getSize, whose result a bad text gives) between
 * MINIMUM and MAXIMUM: 0, else 0x2013. */
TIDECORE_API uint32_t retrieveCmdLineSettingsSize(const char *text, uint64_t *value, uint64_t minimum,
                                                  uint64_t maximum);

/* "enable", "yes", "on" 1; "disable", "no", "off" 0; else 0x2013. */
TIDECORE_API uint32_t retrieveCmdLineSettingsEnable(const char *text, uint8_t *value);

/* "single" 1, "redundant" 2; else 0x2013. */
TIDECORE_API uint32_t retrieveCmdLineSettingsPsuType(const char *text, uint32_t *value);

/* The ids of the list TEXT ("1~3, 7": items of digits, or a~b for a to b,
 * joined by commas, at most 9 characters each) into IDS, in order, up to
 * *COUNT of them (the rest are dropped); *COUNT becomes the number stored.
 * 0x402 for another character, an empty or overlong item, or b below a
 * (nothing is stored); 0x106 for a null IDS or COUNT. */
TIDECORE_API uint32_t processCmdLineIdList(const char *text, uint32_t *ids, uint32_t *count);

TIDECORE_END_DECLS

#endif
