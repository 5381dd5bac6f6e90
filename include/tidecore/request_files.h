/* Requests to the suite's other programs through files in the group folder's
 * "utility/command/": the library writes a request with "status" "todo" and
 * polls the file once a second for the answer the other program writes
 * there.
 *
 *   command.json       an XML property list: an array of one dictionary
 *   Event.json         the notification service's settings (JSON)
 *   OnlineUpdate.json  online firmware updates (JSON)
 *
 * The calls block their caller for the whole poll. Nothing guards the files
 * against two calls at once: the last writer wins. */
#ifndef TIDECORE_REQUEST_FILES_H
#define TIDECORE_REQUEST_FILES_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

/* The caller buffers of the text answers, copies cut to them. */
#define OBJCBRIDGE_NAS_LIST_SIZE 65536u
#define OBJCBRIDGE_ERROR_TEXT_SIZE 512u
/* The most records the online update lists hold. */
#define ONLINE_UPDATE_MAX_RECORDS 32u
#define ONLINE_UPDATE_MAX_ITEMS 32u

TIDECORE_BEGIN_DECLS

#pragma pack(push, 1)

/* One update that the other program offers. */
typedef struct OnlineUpdateRecord {
    char our_acVersion[32];       /* 0 */
    char our_acProductId[32];     /* 32 */
    int64_t our_s64Size;          /* 64 */
    uint8_t our_au8Reserved72[12];
    char our_acLog[516];          /* 84 */
} OnlineUpdateRecord;

typedef struct OnlineUpdateList {
    uint32_t oul_u32Count;        /* 0: records written */
    uint8_t oul_au8Reserved4[12];
    OnlineUpdateRecord oul_aRecords[ONLINE_UPDATE_MAX_RECORDS]; /* 16 */
} OnlineUpdateList;

/* One device of an online update. */
typedef struct OnlineUpdateItem {
    int32_t oui_s32DeviceId;         /* 0 */
    int32_t oui_s32TotalPercentage;  /* 4 */
    int32_t oui_s32FwPercentage;     /* 8 */
    int32_t oui_s32CpldPercentage;   /* 12 */
    uint8_t oui_au8Reserved16[4];
    char oui_acModel[16];            /* 20 */
    uint8_t oui_au8Reserved36[12];
    char oui_acWwn[32];              /* 48 */
    uint8_t oui_au8Reserved80[512];
} OnlineUpdateItem;

typedef struct OnlineUpdateItems {
    uint32_t oui_u32ItemCount;       /* 0 */
    uint8_t oui_au8Reserved4[12];
    char oui_acLogId[32];            /* 16 */
    OnlineUpdateItem oui_aItems[ONLINE_UPDATE_MAX_ITEMS]; /* 48 */
} OnlineUpdateItems;

#pragma pack(pop)

/* Asks for the appliance share list: 0 with the answer's "output" in OUTPUT
 * (OBJCBRIDGE_NAS_LIST_SIZE bytes); 0x102 with OUTPUT untouched when no
 * answer comes within 60 polls. */
TIDECORE_API uint32_t objcbridge_getNASList(char *output);

/* Asks for a mount of the share URL at the group folder's
 * "ShareFolder/FOLDER": the answer's "errCode" with its "errDesc" in
 * ERRDESC (OBJCBRIDGE_ERROR_TEXT_SIZE bytes); 0x102 when no answer comes
 * within 60 polls; 0x402 for a missing argument or a FOLDER that is empty,
 * holds "/" or is "." or "..". The request, which holds the password, is
 * written owner-only (0600) and removed once the call ends. */
TIDECORE_API uint32_t objcbridge_mountShareFolder(const char *url, const char *folder, const char *user,
                                                  const char *password, char *errDesc);

/* Sets "startup" of Event.json to FLAG (as a signed 8-bit number), or
 * "level" to LEVEL as decimal text, when the file holds that key; nothing
 * else is added, and a file that is not a JSON object is left alone. 0. */
TIDECORE_API uint32_t objcbridge_notificationDaemonTurnOnOff(uint32_t flag);
TIDECORE_API uint32_t objcbridge_setNotificationLevel(uint32_t level);

/* Asks for the offered updates: 1 when the internet is not reachable (the
 * request stays written); 0 with the answer's "output" in LIST (at most
 * ONLINE_UPDATE_MAX_RECORDS records, the count saying how many were
 * written); 0 with LIST untouched for a "done" answer without "output";
 * 0x102 when no "done" comes within 20 polls. */
TIDECORE_API uint32_t objcbridge_getOnlineUpdateData(OnlineUpdateList *list);

/* Asks for an update of the first item count (at most
 * ONLINE_UPDATE_MAX_ITEMS) of ITEMS: 0 when the answer's "status" is
 * "download_ok", "upgrade_ok" or "upgrading"; 1 when the internet is not
 * reachable (nothing written) or no such answer comes within 20 polls. */
TIDECORE_API uint32_t objcbridge_startOnlineUpdate(const OnlineUpdateItems *items);

/* Reads the update's progress into ITEMS (at most ONLINE_UPDATE_MAX_ITEMS
 * items): 0 for "status" "upgrade_ok", 1 for "upgrading", 2 for any other;
 * 1 when the file cannot be read as JSON within 20 polls. */
TIDECORE_API uint32_t objcbridge_getOnlineUpdateStatus(OnlineUpdateItems *items);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(OnlineUpdateRecord) == 600);
static_assert(offsetof(OnlineUpdateRecord, our_s64Size) == 64);
static_assert(offsetof(OnlineUpdateRecord, our_acLog) == 84);
static_assert(offsetof(OnlineUpdateList, oul_aRecords) == 16);
static_assert(sizeof(OnlineUpdateItem) == 592);
static_assert(offsetof(OnlineUpdateItem, oui_acModel) == 20);
static_assert(offsetof(OnlineUpdateItem, oui_acWwn) == 48);
static_assert(offsetof(OnlineUpdateItems, oui_acLogId) == 16);
static_assert(offsetof(OnlineUpdateItems, oui_aItems) == 48);
#endif

#endif
