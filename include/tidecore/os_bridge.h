/* The OS bridge: the folders, processes, settings and driver facts the
 * library takes from the host, as C calls that fill caller buffers with
 * UTF-8 text. Every copy is NUL-terminated and cut to its buffer: paths to
 * OBJCBRIDGE_PATH_SIZE bytes, versions to OBJCBRIDGE_VERSION_SIZE bytes.
 *
 * The group folder is the container of the fixed application group
 * "K4PD7XWQ2N.Quillon" followed by "/Library/Application Support/" (the
 * containers lie below $CORVANE_GROUP_CONTAINERS, by default
 * $HOME/Library/Group Containers). When no container can be had, the path
 * calls write "". A call that runs out of memory returns 0x101; the process
 * check then finds nothing running, and objcbridge_getSupportVeltrix gives 0. */
#ifndef TIDECORE_OS_BRIDGE_H
#define TIDECORE_OS_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

#define OBJCBRIDGE_PATH_SIZE 512u
#define OBJCBRIDGE_VERSION_SIZE 256u
#define HOST_INFO_MAX_INTERFACES 16u

TIDECORE_BEGIN_DECLS

#pragma pack(push, 1)

/* One network interface of HostInfo. */
typedef struct HostInterfaceInfo {
    char hii_acName[256];            /* 0 */
    char hii_acIpAddress[16];        /* 256: IPv4, dotted */
    uint8_t hii_au8Reserved272[34];  /* not written */
    uint16_t hii_u16Flags;           /* 306: the interface flags (IFF_UP, ...) */
    uint8_t hii_au8Reserved308[6];   /* not written */
} HostInterfaceInfo;

/* The host information record of the storage interface. */
typedef struct HostInfo {
    char hi_acHostName[256];         /* 0: the node name */
    char hi_acSystem[256];           /* 256: "sysname release machine" */
    uint32_t hi_u32InterfaceCount;   /* 512 */
    uint8_t hi_au8Reserved516[12];   /* not written */
    HostInterfaceInfo hi_aInterfaces[HOST_INFO_MAX_INTERFACES]; /* 528 */
} HostInfo;

#pragma pack(pop)

/* The application group identifier, "K4PD7XWQ2N.Quillon". */
TIDECORE_API const char *getGroupPath(void);

/* The group folder path (with its final "/"); 0. */
TIDECORE_API uint32_t objcbridge_getGroupContainerPath(char *path);

/* The group folder's "utility/tmp" (no final "/"); 0. */
TIDECORE_API uint32_t objcbridge_getTempPath(char *path);

/* The user's home folder; 0. */
TIDECORE_API uint32_t objcbridge_getHomePath(char *path);

/* 1 when the internet is not reachable, 0 when it is. Reachable here means
 * that the host's routing table holds a default route that is up. */
TIDECORE_API uint32_t objcbridge_getNetworkStatus(void);

/* 1 when the executable path (the first argument) of some running process
 * contains NAME, else 0. A null or empty NAME matches nothing. */
TIDECORE_API uint32_t objcbridge_checkProcessIsRunning(const char *name);

/* From the value V of key "AppPath" of the group folder's
 * "utility/config/setting.json" (Setting.json where that is the only one):
 * 1 and "V/Contents/Resources/corvaneutil", or
 * 1 and "V/Contents/Library/LoginItems/corvaneutil_emaild.app/Contents/MacOS/corvaneutil_emaild";
 * 0 with PATH untouched when the file, its JSON or the key is missing. */
TIDECORE_API uint32_t objcbridge_getCliPath(char *path);
TIDECORE_API uint32_t objcbridge_getEmailDaemonPath(char *path);

/* 1 and the text of key "app_name" of the group folder's
 * "Config/setting.json"; 0 with PATH untouched when the file, its JSON or
 * the key is missing. */
TIDECORE_API uint32_t objcbridge_getMainAppPath(char *path);

/* The whole number under key "supportVeltrix" of the same settings file as
 * objcbridge_getCliPath; 0 when the file, its JSON or the key is missing. */
TIDECORE_API int32_t objcbridge_getSupportVeltrix(void);

/* The version of the RAID host driver "com.corvane.driver.ravk" (the SAS
 * host driver "com.corvane.driver.sas12g.CorvaneSASTB" for ...Pro): from the
 * cache "system_profiler.txt" ("system_profiler_pro.txt") of the temporary
 * folder when it holds "<driver id>:<version>", else from a system scan.
 * 0 when a version was written, 1 when VERSION stays empty. */
TIDECORE_API uint32_t objcbridge_getTBHostDriver(char *version);
TIDECORE_API uint32_t objcbridge_getTBHostDriverPro(char *version);

/* The system scan: runs the tool of fixed path "system_profiler" with
 * "-xml SPExtensionsDataType", reads its property list and writes both
 * caches for the drivers it lists as loaded; VERSION gets the RAID host
 * driver's version when the scan found it. 0. */
TIDECORE_API uint32_t objcbridge_getTBHostDriverBySystemProfiler(char *version);

/* The version of the system extension "com.corvane.driverkit.veltrix"
 * ("...veltrixpro" for ...Pro) from the extensions database (fixed path
 * "system_extensions_db"): the first entry of that identifier that is
 * "activated_enabled" or "activated_waiting_for_user", else its last entry.
 * 0 with the version written only when that entry is "activated_enabled" and
 * has a version; otherwise 1. */
TIDECORE_API uint32_t objcbridge_getTBDriverKitVersion(char *version);
TIDECORE_API uint32_t objcbridge_getTBDriverKitProVersion(char *version);

/* Fills INFO: the node name, "sysname release machine", and the IPv4
 * interfaces (at most 16, the last one the host lists first) with their
 * flags; 0. */
TIDECORE_API uint32_t getHostInfo(HostInfo *info);

/* Fills nothing; 0. */
TIDECORE_API uint32_t getHostLunInfo(void *info);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(HostInterfaceInfo) == 314);
static_assert(offsetof(HostInterfaceInfo, hii_acIpAddress) == 256);
static_assert(offsetof(HostInterfaceInfo, hii_u16Flags) == 306);
static_assert(offsetof(HostInfo, hi_u32InterfaceCount) == 512);
static_assert(offsetof(HostInfo, hi_aInterfaces) == 528);
#endif

#endif
