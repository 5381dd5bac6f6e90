/* Daemon management: the table of service daemons kept in swmgt.xml (their
 * start command, startup type and running state), their start, stop and
 * restart, and the status file that lists whether each one runs.
 *
 * swmgt.xml lies in the group folder's "apache2/conf/" ("/root" without a
 * group folder; the fixed path "root_home"). Its root's first element holds
 * "version", "pollingInterval", "heartbeatInterval" and "sockPort"; its
 * second holds one "daemon" element per daemon with "daemonName",
 * "startupType" ("auto"/"manual"), "internal" ("true"/"false"), "heartbeat"
 * ("polling"/"auto"), "cmdPath", "daemonCmd", "daemonParam" and optionally
 * "daemonStatus". A text "(null)" reads as empty.
 *
 * The status file (fixed path "swmgt_pid", by default "/var/run/swmgt.pid")
 * holds one line "NAME STATUS" per daemon. The OEM code that decides how an
 * older swmgt.xml is brought up to date is read from the owner's file of
 * the fixed path "oem_code" (0 when there is none).
 *
 * A daemon's program is cmdPath + daemonCmd, started from an argument list
 * (daemonParam split at blanks, "$NAME" words taking the environment's
 * value, a final "&" for a start that is not waited for), never through a
 * shell, its output discarded. It counts as running while a process of this
 * user runs that program file, and is stopped by signals to those
 * processes only. */
#ifndef TIDECORE_SWMGT_H
#define TIDECORE_SWMGT_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

#define SWMGT_MAX_DAEMONS 128u
#define SWMGT_DAEMON_RUNNING 1u
#define SWMGT_DAEMON_STOPPED 2u
#define SWMGT_STARTUP_AUTO 1u
#define SWMGT_STARTUP_MANUAL 2u
#define SWMGT_ACTION_START 1u
#define SWMGT_ACTION_STOP 2u
#define SWMGT_ACTION_RESTART 3u

TIDECORE_BEGIN_DECLS

#pragma pack(push, 1)

typedef struct DaemonEntry {
    char de_acDaemonName[128];   /* 0 */
    uint8_t de_u8DaemonStatus;   /* 128: 1 running, 2 stopped */
    uint8_t de_u8StartupType;    /* 129: 1 "auto", 2 "manual" */
    uint8_t de_u8Internal;       /* 130: 1 "true", 2 "false" */
    uint8_t de_u8Heartbeat;      /* 131: 1 "polling", 2 "auto" */
    uint8_t de_au8Reserved132[4];
    char de_acCmdPath[256];      /* 136: the program's folder, ending in "/" */
    char de_acDaemonCmd[128];    /* 392: the program's file name */
    char de_acDaemonParam[128];  /* 520: its arguments ("amp" read as "&") */
    uint8_t de_au8Reserved648[16];
} DaemonEntry;

typedef struct DaemonTable {
    uint8_t dt_u8DaemonCount;        /* 0 */
    uint8_t dt_u8PollingInterval;    /* 1 */
    uint8_t dt_u8HeartbeatInterval;  /* 2 */
    uint8_t dt_u8Reserved3;
    uint32_t dt_u32SockPort;         /* 4 */
    DaemonEntry dt_aDaemons[SWMGT_MAX_DAEMONS]; /* 8 */
    uint8_t dt_au8Reserved85000[640];
    char dt_acVersion[8];            /* 85640 */
} DaemonTable;

/* The work of one restart on its own thread (nonblockingRestart). */
typedef struct DaemonRestartTask {
    DaemonTable drt_table;
    uint32_t drt_u32Index;
} DaemonRestartTask;

#pragma pack(pop)

/* Reads FILE (the default swmgt.xml when null) into TABLE, bringing an older
 * file up to date first (and saving it): 0; 0x103 when the file is missing
 * (the message "SWMGT ERROR: swmgt xml file %s not found!" on standard
 * output); 0x80000 when it is not XML of the expected shape. */
TIDECORE_API uint32_t readSwmgt(const char *file, DaemonTable *table);

/* One element NAME with its TEXT into TABLE: the global values
 * ("version", "pollingInterval", "heartbeatInterval", "sockPort") or a
 * member of the entry at INDEX. */
TIDECORE_API void getSwmgtValue(const char *name, const char *text, DaemonTable *table, uint32_t index);

/* Sets "startupType" of the daemon DAEMONNAME of FILE (default when null) to
 * "auto" (1) or "manual" (2) and saves the file (also when no daemon has the
 * name); 0, or 0x80000 when the file cannot be read or saved. */
TIDECORE_API uint32_t writeSwmgt(const char *file, const char *daemonName, uint32_t startupType);

/* Reads the table; each daemon is running (1) when a process whose
 * executable path contains "<daemonCmd>.app" runs, else stopped (2). The
 * read's result. */
TIDECORE_API uint32_t swmgt_getAllDaemonsInfo(DaemonTable *table);

/* 0x103 when the table cannot be read, 0x402 when no daemon has the name,
 * else writeSwmgt's result with the default file. */
TIDECORE_API uint32_t swmgt_setDaemonStartupType(const char *daemonName, uint32_t startupType);

/* ACTION 1 start, 2 stop, 3 restart (others: nothing, 0). A restart of a
 * stopped daemon does nothing (0); with BLOCKING 0 it runs on its own thread
 * (0, or 0x108 when none can be started). A stop gives 0; a start 0 once the
 * daemon runs, 0x105 after five tries. 0x402 for an unknown name; the errors
 * of reading the table and of the status file are returned. */
TIDECORE_API uint32_t swmgt_startStopDaemon(const char *daemonName, uint32_t action, uint32_t blocking);

/* Each daemon of TABLE running (1) when a process's executable path
 * contains its daemonCmd, else stopped (2); 0, or 1 when the process list
 * cannot be read. */
TIDECORE_API uint32_t getDaemonStatus(DaemonTable *table);

/* Writes the status file under an exclusive lock: 0; 0x103 when it cannot
 * be opened (it must exist); 0x105 when it cannot be locked or written. */
TIDECORE_API uint32_t setDaemonStatus(const DaemonTable *table);

/* The restart of TASK's daemon (a DaemonRestartTask that it frees with
 * free()): stopped, started once, and its status written. Returns null. */
TIDECORE_API void *nonblockingRestart(void *task);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(DaemonEntry) == 664);
static_assert(offsetof(DaemonEntry, de_acCmdPath) == 136);
static_assert(offsetof(DaemonEntry, de_acDaemonCmd) == 392);
static_assert(offsetof(DaemonEntry, de_acDaemonParam) == 520);
static_assert(offsetof(DaemonTable, dt_u32SockPort) == 4);
static_assert(offsetof(DaemonTable, dt_aDaemons) == 8);
static_assert(offsetof(DaemonTable, dt_acVersion) == 85640);
static_assert(sizeof(DaemonTable) == 85648);
#endif

#endif
