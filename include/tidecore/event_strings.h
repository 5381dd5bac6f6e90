/* The event text library: the event definitions of "event_EN.xml", checked
 * against the RelaxNG schema "event.rng", loaded once into one image, and
 * the lookups of an event's description, probable cause and recommended
 * action by its event id (class << 16 | code), with the display names of
 * severities, classes and log locations that the file may customise.
 *
 * The image and the status texts are module state without locks: loading,
 * freeing and looking up must not overlap. Loading leaves libxml2's error
 * handler as it found it and runs none of libxml2's process-wide clean-ups,
 * so other users of libxml2 in the process are not disturbed.
 *
 * The LANGUAGE arguments are accepted everywhere; only "English" is loaded
 * and the argument does not change a result. */
#ifndef TIDECORE_EVENT_STRINGS_H
#define TIDECORE_EVENT_STRINGS_H

#include <stdint.h>

#include "tidecore/export.h"

#define EVT_MAX_EVENTS 800u
#define EVT_MAX_CLASSES 40u
#define EVT_MAX_CODES 256u
#define EVT_MAX_SEVERITIES 8u
#define EVT_MAX_LOG_LOCATIONS 5u
#define EVT_STATUS_SIZE 1024u

/* Event codes of a definition lie below this. */
#define EVT_CODE_LIMIT 255u

TIDECORE_BEGIN_DECLS

/* One event of the definition file; texts in Latin-1. */
typedef struct EventDefinition {
    char ed_acName[64];
    char ed_acDescription[256];
    char ed_acCause[256];
    char ed_acAction[256];
    uint32_t ed_u32EventId;       /* the element "id" */
    uint16_t ed_u16Code;          /* 0-254 */
    uint16_t ed_u16Class;         /* 0 when the class name is unknown */
    uint8_t ed_au8LogFlags[6];    /* [i] 1: logged at log location i (1-5) */
    uint8_t ed_u8Severity;        /* 0-7 */
} EventDefinition;

typedef struct EvtIdIndexEntry {
    uint32_t eii_u32EventId;
    uint32_t eii_u32Reserved;
} EvtIdIndexEntry;

/* Byte positions of an event's texts within the image (0: none). */
typedef struct EvtTextIndexEntry {
    uint32_t eti_u32Description;
    uint32_t eti_u32Cause;
    uint32_t eti_u32Action;
    uint32_t eti_u32Reserved;
} EvtTextIndexEntry;

/* The loaded image, one zero-filled block. */
typedef struct EvtCus {
    char ec_acLanguage[32];
    uint16_t ec_u16EventCount;
    uint8_t ec_u8Loaded;          /* 1 when the last load succeeded */
    uint8_t ec_u8Ready;           /* 1 once the text index is built */
    char ec_acErrorText[EVT_STATUS_SIZE];
    char ec_aacClassNames[EVT_MAX_CLASSES][64];
    char ec_aacSeverityNames[EVT_MAX_SEVERITIES][32];
    char ec_aacLogLocationNames[EVT_MAX_LOG_LOCATIONS + 1][32];
    EventDefinition ec_aDefinitions[EVT_MAX_EVENTS];
    EvtIdIndexEntry ec_aaIdIndex[EVT_MAX_CLASSES][EVT_MAX_CODES];
    EvtTextIndexEntry ec_aaTextIndex[EVT_MAX_CLASSES][EVT_MAX_CODES];
} EvtCus;

/* Loads the image from the first of: "event_EN.xml" in the folder named by
 * $SW_CONF_PATH (when readable); the resources of the main application
 * ("/Applications/<app_name>.app/Contents/Frameworks/Tidecore.framework/
 * Versions/A/Resources/", or "<app_name>/Contents/Frameworks/..." when
 * app_name is a path); "/root". The schema "event.rng" is looked for in the
 * same places. A failed load leaves the image ready with what was stored
 * before the error. Always 0; the outcome is read with getEvtStrLibStatus. */
TIDECORE_API uint32_t initEvtStrLib(void);

/* Frees the image; 0. */
TIDECORE_API uint32_t finalizeEvtStrLib(void);

/* The event's description, cause or action into BUFFER, *SIZE its size on
 * entry: 0 and *SIZE = length + 1; 263 when it does not fit (*SIZE kept);
 * 256 and "Not available" (cut to the buffer) when the id has no text; 256
 * with nothing written for a null BUFFER or SIZE or a class of 40 or above;
 * 264 when no image is ready. The description and action take the code from
 * bits 0-7 of the id; the cause from bits 0-15 (256 or above: 256, nothing
 * written). */
TIDECORE_API uint32_t getEvtStrDesc(uint32_t eventId, char *buffer, uint32_t *size, const char *language);
TIDECORE_API uint32_t getEvtStrCause(uint32_t eventId, char *buffer, uint32_t *size, const char *language);
TIDECORE_API uint32_t getEvtStrAction(uint32_t eventId, char *buffer, uint32_t *size, const char *language);

/* The customised name of a severity (8 or above reads as 0) or class (40
 * or above reads as 0); "" when the file customised none or no image exists. */
TIDECORE_API const char *getEvtStrSeverity(uint8_t severity, const char *language);
TIDECORE_API const char *getEvtStrClass(uint16_t eventClass, const char *language);

/* 0x80000 without an image, 264 when it is not ready, else 0 with *LOADED
 * and *ERRORTEXT (the load's messages) set. */
TIDECORE_API uint32_t getEvtStrLibStatus(uint8_t *loaded, const char **errorText, const char *language);

/* The image; null without one. */
TIDECORE_API const EvtCus *getEvtCusAll(const char *language);

/* Loads the definition file PATH into IMAGE (schema check, customised
 * names, events, duplicate check): 0 or the first error. */
TIDECORE_API uint32_t loadEvtCus(EvtCus *image, const char *path);

/* Reads only the "events" elements of PATH into IMAGE, without the schema
 * and duplicate checks; 0x80000 when the file does not parse. */
TIDECORE_API uint32_t readEvents(EvtCus *image, const char *path);

/* Validates DOCUMENT (an xmlDocPtr) against the schema at SCHEMAPATH: 0;
 * 0x80000 when the schema cannot be read or parsed; 0x80002 when the
 * document does not match (the validator's messages in STATUS, 1024 bytes). */
TIDECORE_API uint32_t validateRelaxNG(const char *schemaPath, char *status, void *document);

/* Built-in names: the class id of NAME (0, or 256 with 0 when unknown), the
 * name of a class id ("unknown class"), a severity id by name (0 when
 * unknown), severity names (8 or above read as 0), the log location index
 * of NAME (*INDEX unchanged when unknown) and its name ("unknown log
 * location"). */
TIDECORE_API uint32_t getClassId(const char *name, uint16_t *id);
TIDECORE_API const char *getClassStr(uint16_t id);
TIDECORE_API void getEvtInternalSeverityId(const char *name, uint8_t *id);
TIDECORE_API const char *getEvtInternalStrSeverity(uint8_t id);
TIDECORE_API const char *getEvtInternalStrSeverityAndAbove(uint8_t id);
TIDECORE_API void getLogLocationIndex(const char *name, uint8_t *index);
TIDECORE_API const char *getLogLocationStr(uint8_t index);

/* TEXT as a number: "0x"/"0X" texts as hexadecimal from the third character
 * (a text of fewer than three characters gives 0 with the value 0), others
 * as signed decimal that must print back as the same text. 260 when TEXT
 * does not read whole (the value read so far is stored), when a hexadecimal
 * value exceeds 32 bits, or for a null TEXT or VALUE; else 0. */
TIDECORE_API uint32_t getIntFromStr(const char *text, uint32_t *value);

/* 0 when TEXT fits a field of FIELDSIZE bytes with its terminator; 0x20003
 * for a null TEXT; 0x20004 (with a message in the loader's status) when it
 * does not fit. */
TIDECORE_API uint32_t checkTextStr(const char *text, uint16_t fieldSize);

/* TEXT into FIELD of FIELDSIZE bytes, converted from UTF-8 to Latin-1 when it
 * holds a byte of 0x81 or above: 0, or 0x80000 when it cannot be converted. */
TIDECORE_API uint32_t toIsolat1(const char *text, char *field, uint16_t fieldSize);

/* 0. */
TIDECORE_API uint32_t getNumEvt(void);

TIDECORE_END_DECLS

#endif
