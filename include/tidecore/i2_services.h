/* Network service settings, sessions, users and the subsystem lock.
 *
 * The network service settings of the subsystem are not offered through this
 * interface: their calls answer at once and send nothing. Sessions, users,
 * the controller's system log dump and the configuration lock go to the
 * communication layer as request groups (group, variant), not as firmware
 * commands; their results are those of the communication layer. All calls
 * give 0x1001 without a storage client unless said otherwise. */
#ifndef TIDECORE_I2_SERVICES_H
#define TIDECORE_I2_SERVICES_H

#include <stddef.h>
#include <stdint.h>

#include "tidecore/export.h"

TIDECORE_BEGIN_DECLS

/* ---- Network service settings (nothing is sent) --------------------------- */

/* Always 0x109 "not implemented". */
TIDECORE_API uint32_t i2_getSnmpConfig(uint64_t device, uint32_t session, void *config);
TIDECORE_API uint32_t i2_setSnmpConfig(uint64_t device, uint32_t session, void *config);

/* Always 0x104 "not supported". */
TIDECORE_API uint32_t i2_getCimserverConfig(uint64_t device, uint32_t session, void *config);
TIDECORE_API uint32_t i2_setCimserverConfig(uint64_t device, uint32_t session, void *config);
TIDECORE_API uint32_t i2_getSmbsendConfig(uint64_t device, uint32_t session, void *config);
TIDECORE_API uint32_t i2_setSmbsendConfig(uint64_t device, uint32_t session, void *config);
TIDECORE_API uint32_t i2_getWebserverConfig(uint64_t device, uint32_t session, void *config);
TIDECORE_API uint32_t i2_setWebserverConfig(uint64_t device, uint32_t session, void *config);
TIDECORE_API uint32_t i2_getWebserverCurrentConfig(uint64_t device, uint32_t session, void *config);
TIDECORE_API uint32_t i2_getBonjourConfig(uint64_t device, uint32_t session, void *config);
TIDECORE_API uint32_t i2_setBonjourConfig(uint64_t device, uint32_t session, void *config);
TIDECORE_API uint32_t i2_getTelnetConfig(uint64_t device, uint32_t session, void *config);
TIDECORE_API uint32_t i2_setTelnetConfig(uint64_t device, uint32_t session, void *config);
TIDECORE_API uint32_t i2_getSshConfig(uint64_t device, uint32_t session, void *config);
TIDECORE_API uint32_t i2_setSshConfig(uint64_t device, uint32_t session, void *config);

#define I2_EMAIL_CONFIG_SIZE 416u

/* Fills the caller's I2_EMAIL_CONFIG_SIZE-byte record with zeros; 0x402 for
 * a null record. */
TIDECORE_API uint32_t i2_getEmailConfig(uint64_t device, uint32_t session, void *config);
/* Accepts the record and sends nothing; 0x402 for a null record. */
TIDECORE_API uint32_t i2_setEmailConfig(uint64_t device, uint32_t session, const void *config);

/* ---- Sessions -------------------------------------------------------------- */

#define I2_SESSION_INFO_SIZE 88u

/* Every caller works in session 1: stores 1 in *SESSION (0x402 when null).
 * The name and password are not looked at. No client is needed. */
TIDECORE_API uint32_t i2_login(uint64_t device, const char *name, const char *password, uint32_t *session);
/* Always 0. */
TIDECORE_API uint32_t i2_logout(uint64_t device, uint32_t session);
/* Fills the caller's I2_SESSION_INFO_SIZE-byte record: zeros, except byte 68
 * = 1 and byte 72 = 4. 0x402 for a null record. No client is needed. */
TIDECORE_API uint32_t i2_getCurrentSessionInfo(uint64_t device, uint32_t session, void *record);
/* Always 0; the buffer is left as it is. */
TIDECORE_API uint32_t i2_getAllUser(uint64_t device, uint32_t session, void *buffer, uint32_t length);

/* Group 2 variant 3: the device's sessions into the caller's buffer. */
TIDECORE_API uint32_t i2_getSessionInfo(uint64_t device, uint32_t session, void *buffer, uint32_t length);
/* Group 2 variant 4: ends session TARGET. */
TIDECORE_API uint32_t i2_forceSessionLogout(uint64_t device, uint32_t session, uint32_t target);

/* ---- Users (group 3; records are I2_USER_RECORD_SIZE-byte user records) --- */

#define I2_USER_RECORD_SIZE 432u
#define I2_USER_NAME_SIZE 32u

/* Variant 1: adds the user of RECORD. */
TIDECORE_API uint32_t i2_addUser(uint64_t device, uint32_t session, const void *record);
/* Variant 2: deletes user NAME (at most I2_USER_NAME_SIZE bytes travel; a
 * longer name gives 0x402). */
TIDECORE_API uint32_t i2_deleteUser(uint64_t device, uint32_t session, const char *name);
/* Variant 3: the record of user NAME into RECORD. */
TIDECORE_API uint32_t i2_getUser(uint64_t device, uint32_t session, const char *name, void *record);
/* Variant 4: changes the user of RECORD. */
TIDECORE_API uint32_t i2_modifyUser(uint64_t device, uint32_t session, const void *record);
/* Variant 5: sets the password of the user of RECORD. */
TIDECORE_API uint32_t i2_setPwd(uint64_t device, uint32_t session, const void *record);

/* ---- The controller's system log dump (group 12) --------------------------- */

/* Variant 2: the dump into the caller's buffer. */
TIDECORE_API uint32_t i2_dumpCtrlSyslogInfo(uint64_t device, uint32_t session, void *buffer, uint32_t length);
/* Variant 3: clears the dump. */
TIDECORE_API uint32_t i2_clearCtrlSyslogDump(uint64_t device, uint32_t session);

/* ---- The configuration lock (group 5) -------------------------------------- */

#pragma pack(push, 1)
/* The lock as the communication layer reports it (16 bytes). */
typedef struct I2LockInfo {
    uint8_t li_u8Locked;          /* 0: 1 when this session holds the lock */
    uint8_t li_u8Key;             /* 1: the lock key */
    uint8_t li_au8Reserved2[6];
    uint64_t li_u64Expiration;    /* 8: device clock, seconds since 1970 */
} I2LockInfo;
#pragma pack(pop)

/* Variant 0: whether this session holds the lock. */
TIDECORE_API uint32_t i2_checkLock(uint64_t device, uint32_t session, I2LockInfo *info);
/* Variant 1: takes the lock for SECONDS; INFO gets key and expiration. */
TIDECORE_API uint32_t i2_lock(uint64_t device, uint32_t session, uint32_t seconds, I2LockInfo *info);
/* Variant 2: extends this session's lock by SECONDS. */
TIDECORE_API uint32_t i2_lockExtend(uint64_t device, uint32_t session, uint32_t seconds, I2LockInfo *info);
/* Variant 3: releases this session's lock with KEY. */
TIDECORE_API uint32_t i2_unlock(uint64_t device, uint32_t session, uint8_t key);

TIDECORE_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(I2LockInfo) == 16, "I2LockInfo is 16 bytes");
static_assert(offsetof(I2LockInfo, li_u64Expiration) == 8, "");
#else
_Static_assert(sizeof(I2LockInfo) == 16, "I2LockInfo is 16 bytes");
#endif

#endif
