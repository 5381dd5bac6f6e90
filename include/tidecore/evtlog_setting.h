/* The event logger settings file "evtlogsetting.xml" in the working folder:
 * where events are logged, as a default and per storage device.
 *
 *   <eventLoggerSetting>
 *     <version>1.0</version>
 *     <logLocations><log>system logger</log><log>file</log></logLocations>
 *     <setting WWN="">...</setting>              the default entry
 *     <setting WWN="2000-0001-5555-ab12">...</setting>   one per device
 *   </eventLoggerSetting>
 *
 * A setting holds "sourceName", "log" ("system logger", "file"),
 * "filename", "maxFileSize" (a number and a unit letter, G, M or K),
 * "eventFilterLevel" ("other", "info", "warning", "minor", "major",
 * "critical", "fatal"), "pollingInterval", "syncInterval" and "syncTime". */
#ifndef TIDECORE_EVTLOG_SETTING_H
#define TIDECORE_EVTLOG_SETTING_H

#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

#define EVTLOG_SETTING_FILE "evtlogsetting.xml"
#define EVTLOG_MAX_DEVICES 20u
#define EVTLOG_LOG_SYSTEM_LOGGER 0x1u /* "system logger" */
#define EVTLOG_LOG_FILE 0x2u          /* "file" */
#define EVTLOG_DEFAULT_SOURCE_NAME "Corvane Event Logger"
#define EVTLOG_DEFAULT_FILE_NAME "event.log"
#define EVTLOG_DEFAULT_MAX_FILE_SIZE 10485760u
#define EVTLOG_MAX_MAX_FILE_SIZE 104857600u
#define EVTLOG_MIN_POLLING_INTERVAL 17u

/* One entry, 392 bytes. */
typedef struct EventLoggerConfig {
    char wwn[20];             /* empty for the default entry */
    char sourceName[32];
    uint32_t logLocations;    /* EVTLOG_LOG_... bits */
    char fileName[256];
    uint64_t maxFileSize;     /* bytes */
    uint32_t syncInterval;
    uint8_t eventFilterLevel; /* 1 other ... 7 fatal */
    uint8_t pollingInterval;
    uint8_t syncTime;
    uint8_t reserved[65];
} EventLoggerConfig;

typedef struct EventLoggerSettings {
    uint8_t deviceCount;      /* at most EVTLOG_MAX_DEVICES */
    uint32_t logLocations;    /* the global EVTLOG_LOG_... bits */
    EventLoggerConfig defaultConfig;
    EventLoggerConfig devices[EVTLOG_MAX_DEVICES];
    char version[8];
} EventLoggerSettings;

/* Reads the file into *SETTINGS (zeroed by the caller); a file that cannot
 * be opened is first written with the defaults. Each entry starts from the
 * defaults; afterwards log locations 0 become "system logger", a maximum
 * file size of 0 or above 104857600 becomes 10485760 and a polling interval
 * below 17 becomes 17. A device "setting" whose WWN is not four groups of
 * four hexadecimal digits joined by "-", or past the 20th, is passed over.
 * 0, or 0x80000 when the file does not parse. */
TIDECORE_API uint32_t readEvtlogSetting(EventLoggerSettings *settings);

/* Writes SETTINGS as a new file when none exists (an existing file is left
 * as it is): 0, or 0x105 when the file cannot be written. */
TIDECORE_API uint32_t writeEvtlogSetting(const EventLoggerSettings *settings);

/* Adds the child elements of CONFIG to the "setting" element SETTING (a
 * libxml2 xmlNode). */
struct _xmlNode;
TIDECORE_API void setEvtlogDeviceConfig(struct _xmlNode *setting, const EventLoggerConfig *config);

TIDECORE_END_DECLS

#endif
