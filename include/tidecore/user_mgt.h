/* The user manager: the accounts of the server layer and their database
 * file "userdb.xml".
 *
 * At most 16 users, each a fixed 432-byte UserRecord, are held in memory
 * under one mutex and read and changed by name. A user's login password is
 * kept only as its stored password text: a salted PBKDF2-HMAC-SHA256 hash
 * ("pbkdf2-sha256$<iterations>$<salt>$<hash>", base64 parts). A stored
 * text of the older block-encoded form (three decimal digits per byte) is
 * still read, and is replaced by a hash at the user's next successful login.
 * No clear password is kept in memory: the password field of every record
 * the manager holds or hands out is empty, and records handed out carry no
 * stored password text either.
 *
 * Settings (environment variables):
 *   CORVANE_ADMIN_PASSWORD   the administrator's password of a new user
 *                            database (default "tolvemar")
 *   CORVANE_USERDB_TEXT_KEY  the key given to the block encoding of older
 *                            stored texts (default "vob5860"; it takes no
 *                            part in the encoding)
 *
 * Result codes: 0; 257 no memory; 261 mutex failure; 262 a null argument;
 * 512 no user of that name (for add: the name exists or is not valid);
 * 513 old password wrong; 514 login refused; 516 not permitted; 517 no such
 * session; 518 the table holds 16 users; 519 the account is disabled;
 * 520 an empty password. */
#ifndef TIDECORE_USER_MGT_H
#define TIDECORE_USER_MGT_H

#include <stdint.h>

#include "tidecore/error_handler.h"
#include "tidecore/export.h"

#define USER_MGT_MAX_USERS 16u
#define USER_MGT_RECORD_SIZE 432u
#define USER_MGT_ALL_SIZE 6920u
#define USER_MGT_PREFERENCE_SIZE 168u
#define USER_MGT_EVENT_CLASSES 64u
#define USER_MGT_FILE_CLASSES 39u
#define USER_MGT_NO_THRESHOLD 255u

#define USER_MGT_RC_NO_MEMORY 257u
#define USER_MGT_RC_MUTEX 261u
#define USER_MGT_RC_NULL_ARGUMENT 262u
#define USER_MGT_RC_NO_USER 512u
#define USER_MGT_RC_OLD_PASSWORD 513u
#define USER_MGT_RC_LOGIN_REFUSED 514u
#define USER_MGT_RC_NOT_PERMITTED 516u
#define USER_MGT_RC_NO_SESSION 517u
#define USER_MGT_RC_TABLE_FULL 518u
#define USER_MGT_RC_DISABLED 519u
#define USER_MGT_RC_EMPTY_PASSWORD 520u

/* Privileges (userGroupId). */
#define USER_PRIVILEGE_NONE 0u
#define USER_PRIVILEGE_VIEW 1u
#define USER_PRIVILEGE_MAINTENANCE 2u
#define USER_PRIVILEGE_POWER 3u
#define USER_PRIVILEGE_SUPER 4u

#pragma pack(push, 1)

/* A user's e-mail preference: per event class (id - 1) the lowest severity
 * (2 to 7) that is notified, 255 for none. */
typedef struct UserEmailPreference {
    uint8_t thresholds[USER_MGT_EVENT_CLASSES]; /* 0 */
    uint16_t word;                              /* 64, 0 */
    uint8_t enableNotify;                       /* 66, 1 = on */
    uint8_t reserved67[101];
} UserEmailPreference;

typedef struct UserRecord {
    char name[32];          /* 0: account name, letters, digits and "_" */
    char displayName[40];   /* 32: "fullName" */
    char password[32];      /* 72: a password given to add or restore; empty in every record handed out */
    char storedPassword[97];/* 104: the stored password text (empty in records handed out) */
    uint8_t reserved201[7];
    char email[48];         /* 208 */
    uint8_t privilege;      /* 256: USER_PRIVILEGE_* */
    uint8_t enabled;        /* 257: 1 enabled */
    uint8_t reserved258[6];
    UserEmailPreference emailPreference; /* 264 */
} UserRecord;

typedef struct UserDatabase {
    uint8_t maxUser;  /* "maxUser" */
    char key[8];      /* the block encoding's key */
    uint8_t userCount;/* "numOfUser" */
    UserRecord users[USER_MGT_MAX_USERS];
    char version[8];  /* "version" */
} UserDatabase;

/* What user_mgt_getUserAll and user_mgt_restore_factorydefaults carry. */
typedef struct UserTable {
    uint8_t count;
    uint8_t reserved1[7];
    UserRecord users[USER_MGT_MAX_USERS];
} UserTable;

#pragma pack(pop)

typedef struct UserManagerParams {
    const char *name;           /* at most 255 characters are kept */
    ErrorHandler *errorHandler; /* may be null */
} UserManagerParams;

typedef struct UserManager UserManager;

TIDECORE_BEGIN_DECLS

/* Makes a manager with an empty user database into *MANAGER. */
TIDECORE_API uint32_t user_mgt_createUserMgt(UserManager **manager, const UserManagerParams *params);

/* Frees *MANAGER and sets it to null; 262 when either is null. */
TIDECORE_API uint32_t user_mgt_destroyUserMgt(UserManager **manager);

/* The manager's user database (read and changed under _lockUsermgt). */
TIDECORE_API UserDatabase *user_mgt_getUserDB(UserManager *manager);

/* Under the process-wide manager's mutex (getUserMgt): sets the key again
 * and checks that every user's stored text is one the manager reads; the
 * first failure is returned (0x402 for a text of neither form). */
TIDECORE_API uint32_t updateUserManager(UserManager *manager);

/* Checks NAME and PASSWORD against the process-wide manager: 519 when the
 * account is disabled (the privilege still written), 0 when the password
 * matches, else 514 (also for an unknown name or an empty password). */
TIDECORE_API uint32_t user_mgt_validateUserLogin(const char *name, const char *password, uint8_t *privilege);

/* A copy of the user NAME without password texts; *SIZE = 432. 512 when absent. */
TIDECORE_API uint32_t user_mgt_getUser(UserManager *manager, const char *name, UserRecord *user, uint32_t *size);

/* The count and all 16 slots (no password texts); *SIZE = 6920. */
TIDECORE_API uint32_t user_mgt_getUserAll(UserManager *manager, UserTable *table, uint32_t *size);

/* Adds USER with the initial password in its password field (520 when it
 * is empty; at most 31 characters are taken). The name must be letters,
 * digits and "_" (its error before any lock; 512 for an empty one); 518 for
 * a full table, 512 for a name that exists. The thresholds of classes 1 to
 * 39 become 5, notification is off. *SIZE = 432. */
TIDECORE_API uint32_t user_mgt_addUser(UserManager *manager, const UserRecord *user, uint32_t *size);

/* Changes the user USER->name: the privilege when the given one is not 0,
 * the display name, the e-mail and the enabled flag. *SIZE = 432. */
TIDECORE_API uint32_t user_mgt_modUser(UserManager *manager, const UserRecord *user, uint32_t *size);

/* Removes the user NAME; *SIZE = 432. */
TIDECORE_API uint32_t user_mgt_deleteUser(UserManager *manager, const char *name, uint32_t *size);

/* Sets the password of NAME to NEWPASSWORD (520 when empty); with CHECK 1,
 * OLDPASSWORD must be the present one (513). *SIZE = 0. */
TIDECORE_API uint32_t user_mgt_setPwd(UserManager *manager, const char *name, const char *oldPassword,
                                      const char *newPassword, uint8_t check, uint32_t *size);

/* Makes the table DEFAULTS the user table: present users named in it are
 * overwritten (keeping their slots), others removed, the rest appended.
 * Every default record needs a password (520). *SIZE = 6920. */
TIDECORE_API uint32_t user_mgt_restore_factorydefaults(UserManager *manager, const UserTable *defaults,
                                                       uint32_t *size);

/* Restarts the daemon "Email" of the daemon table, blocking
 * (swmgt_startStopDaemon's result; 0 when it does not run). */
TIDECORE_API uint32_t restartEmaild(void);

/* Take and release the process-wide manager's mutex (261 on failure). */
TIDECORE_API uint32_t _lockUsermgt(void);
TIDECORE_API uint32_t _unlockUsermgt(void);

/* 0 when the session SESSIONID of the process-wide session manager may act
 * on the user NAME: its own user, or a session of privilege 4; 516
 * otherwise, 517 for no such session, 262 for a null NAME. */
TIDECORE_API uint32_t authorizeNonSuperUser(uint32_t sessionId, const char *name);

/* Always 0: no session counts as super user here. */
TIDECORE_API uint32_t isSuperUser(uint32_t sessionId);

/* The user database file: "$SW_CONF_PATH/userdb.xml", or "userdb.xml"
 * without the variable. PATH holds 512 bytes. */
TIDECORE_API void getUserdbFileName(char *path);

/* Writes the default file where none can be read (*CREATED = 1, else 0),
 * then reads it into DB. 256 for a null CREATED. */
TIDECORE_API uint32_t createUserdb(UserDatabase *db, uint8_t *created);

/* Reads the file PATH into DB: 0x80000 when it does not parse, 0x80001 for
 * another root than "userDatabase". */
TIDECORE_API uint32_t readUserdb(UserDatabase *db, const char *path);

/* Rewrites the existing file from DB (0x80000 when it does not parse). */
TIDECORE_API uint32_t writeUserdb(const UserDatabase *db);

/* One element's TEXT into DB (user INDEX for the account elements). */
TIDECORE_API void getUserdbValue(const char *element, const char *text, UserDatabase *db, uint32_t index);

/* One element's text from DB into TEXT (128 bytes); "(null)" for an empty
 * value; other names leave TEXT as it is. */
TIDECORE_API void setUserdbValue(const char *element, char *text, const UserDatabase *db, uint32_t index);

TIDECORE_END_DECLS

#endif
