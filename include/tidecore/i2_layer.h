/* The server layer: what a management server built on the library needs
 * besides the device calls. One layer per process holds an error handler,
 * the user manager, the session manager, the request handler set and the
 * e-mail manager; createI2Layer makes it the process-wide layer that
 * getUserMgt() and the other accessors reach, and destroyI2Layer ends that.
 *
 * Sessions: a login by user name and password gives a user session of the
 * kind the caller names ("www", "telnet", ...); the kind text gives no
 * rights of its own. Service sessions (privilege by service, no password,
 * outside the user session limit, never timed out) are opened only through
 * loginServiceSession with an I2ServiceKind. Session ids are drawn from the
 * system's random source. A user session whose idle time exceeds its kind's
 * time-out (kind "rs232" excepted) is removed at the next sweep, which runs
 * before getSession, getSessions and a login into a full table.
 *
 * Result codes: 0; 257 no memory; 260 no handler for the group or id; 261
 * mutex failure; 263 the caller's capacity is too small; 516 not permitted;
 * 517 no such session; 518 session limit reached; 1025 unknown request id;
 * 1026 a null argument or a bad request size; the user manager's codes. */
#ifndef TIDECORE_I2_LAYER_H
#define TIDECORE_I2_LAYER_H

#include <stdint.h>

#include "tidecore/email_mgt.h"
#include "tidecore/error_handler.h"
#include "tidecore/export.h"
#include "tidecore/user_mgt.h"

#define I2_LAYER_RC_NO_HANDLER 260u
#define I2_LAYER_RC_MUTEX 261u
#define I2_LAYER_RC_CAPACITY 263u
#define I2_LAYER_RC_NOT_PERMITTED 516u
#define I2_LAYER_RC_NO_SESSION 517u
#define I2_LAYER_RC_SESSION_LIMIT 518u
#define I2_LAYER_RC_UNKNOWN_REQUEST 1025u
#define I2_LAYER_RC_BAD_REQUEST 1026u
#define I2_LAYER_RESULT_NO_SET 4356u

#define I2_SESSION_KINDS 16u
#define I2_SESSION_DEFAULT_TIMEOUT 1440u
#define I2_DEFAULT_MAX_USER_SESSIONS 16u

/* The service session kinds. */
typedef enum I2ServiceKind {
    I2_SERVICE_SNMP = 1,     /* "snmp", privilege 4 */
    I2_SERVICE_EMAIL = 2,    /* "email", privilege 4 */
    I2_SERVICE_CIM = 3,      /* "cim", privilege 4 */
    I2_SERVICE_MANGLER = 4,  /* "mangler", privilege 4 */
    I2_SERVICE_SLPA = 5,     /* "slpa", privilege 4 */
    I2_SERVICE_NETSEND = 6,  /* "netsend", privilege 1 */
    I2_SERVICE_BGASCHED = 7  /* "bgasched", privilege 3 */
} I2ServiceKind;

typedef struct SessionRecord {
    uint32_t sessionId;     /* 0 */
    uint8_t reserved4[4];
    int64_t loginTime;      /* 8: seconds since the epoch */
    uint64_t word;          /* 16: 0 */
    int64_t lastAccessTime; /* 24 */
    char userName[32];      /* 32 */
    uint8_t privilege;      /* 64 */
    uint8_t service;        /* 65: 1 for service sessions */
    char kind[16];          /* 66 */
    uint8_t reserved82[6];
} SessionRecord;

typedef struct SessionInfo {
    SessionRecord session; /* 0 */
    uint8_t ownsFwLock;    /* 88 */
    uint8_t fwLockKind;    /* 89 */
    uint8_t reserved90[6];
    uint64_t fwLockValue;  /* 96 */
} SessionInfo;

typedef struct ServerRequest {
    uint32_t sessionId;
    uint8_t requestGroup;
    uint8_t requestId;
    uint32_t result;       /* the handler's outcome */
    uint32_t inputSize;
    uint32_t outputCapacity;
    uint32_t returnedSize; /* written by the handler */
    void *input;
    void *data;
} ServerRequest;

typedef struct SessionManagerParams {
    ErrorHandler *errorHandler;
    uint16_t maxUserSessions;
    uint16_t second; /* kept, not used */
} SessionManagerParams;

typedef struct RequestHandlerSetParams {
    ErrorHandler *errorHandler;
} RequestHandlerSetParams;

typedef struct I2LayerParams {
    ErrorHandler *errorHandler;   /* the layer owns it from here on (may be null) */
    uint16_t maxUserSessions;     /* 0: I2_DEFAULT_MAX_USER_SESSIONS */
    uint16_t secondSessionSetting;
} I2LayerParams;

typedef struct SessionManager SessionManager;
typedef struct RequestHandlerSet RequestHandlerSet;
typedef struct I2Layer I2Layer;

TIDECORE_BEGIN_DECLS

/* Makes the layer (user manager "/user.xml", session manager, request
 * handler set, e-mail manager "/flash/email.xml") and makes it the
 * process-wide layer; 516 while another one is. */
TIDECORE_API uint32_t createI2Layer(I2Layer **layer, const I2LayerParams *params);
TIDECORE_API uint32_t destroyI2Layer(I2Layer **layer);

TIDECORE_API ErrorHandler *getI2ErrorHandler(I2Layer *layer);
TIDECORE_API SessionManager *getI2SessionManager(I2Layer *layer);
TIDECORE_API RequestHandlerSet *getI2RequestHandlerSet(I2Layer *layer);
TIDECORE_API UserManager *getI2UserMgt(I2Layer *layer);
TIDECORE_API EmailManager *getI2EmailMgt(I2Layer *layer);

/* The members of the process-wide layer (null without one). */
TIDECORE_API UserManager *getUserMgt(void);
TIDECORE_API EmailManager *getEmailMgt(void);
TIDECORE_API SessionManager *getSessionManager(void);
TIDECORE_API RequestHandlerSet *getRequestHandlerSet(void);

/* Makes the layer's e-mail manager; null for a null layer. */
TIDECORE_API EmailManager *createEmailMgt(I2Layer *layer);

TIDECORE_API uint32_t createSessionManager(SessionManager **manager, const SessionManagerParams *params);
TIDECORE_API uint32_t destroySessionManager(SessionManager **manager);

/* A user session of KIND for NAME and PASSWORD (user_mgt_validateUserLogin
 * decides): the session id and the user's privilege. When the user sessions
 * fill the table, timed-out ones are swept; a caller of privilege 4 then
 * takes the place of the longest idle user session, any other gets 518. */
TIDECORE_API uint32_t login(SessionManager *manager, const char *name, const char *password, const char *kind,
                            uint32_t *sessionId, uint8_t *privilege);

/* A service session of KIND, an I2ServiceKind (no password; outside the
 * user session limit); 1026 for another number. */
TIDECORE_API uint32_t loginServiceSession(SessionManager *manager, uint32_t kind, uint32_t *sessionId,
                                          uint8_t *privilege);

TIDECORE_API uint32_t logout(SessionManager *manager, uint32_t sessionId);

/* A copy of the session (its last access time becomes now); 517 when absent. */
TIDECORE_API uint32_t getSession(SessionManager *manager, uint32_t sessionId, SessionInfo *info);

/* The user sessions (no service sessions) into INFOS; *COUNT holds the
 * capacity on the way in (263 when it is short) and the number on the way out. */
TIDECORE_API uint32_t getSessions(SessionManager *manager, SessionInfo *infos, uint32_t *count);

TIDECORE_API uint32_t setFwLockOwner(SessionManager *manager, uint32_t sessionId, uint32_t kind, uint64_t value);

/* The time-out of KIND becomes SECONDS + 60; an unknown kind changes nothing. */
TIDECORE_API uint32_t setSessionTimeout(SessionManager *manager, uint32_t seconds, const char *kind);

/* Every session of USER->name: privilege 0 removes it, else it takes PRIVILEGE. */
TIDECORE_API uint32_t handleUserInfoChange(SessionManager *manager, const UserRecord *user, uint8_t privilege);

/* Applies each user's state (enabled: its privilege, disabled: 0) to its
 * sessions and removes user sessions of names not in DB. */
TIDECORE_API uint32_t importUpdateSession(SessionManager *manager, const UserDatabase *db);

TIDECORE_API uint32_t createRequestHandlerSet(RequestHandlerSet **set, const RequestHandlerSetParams *params);
TIDECORE_API uint32_t destroyRequestHandlerSet(RequestHandlerSet **set);

/* Routes REQUEST to the handler of its group; its result also goes to
 * REQUEST->result. */
TIDECORE_API uint32_t handleRequest(RequestHandlerSet *set, ServerRequest *request);

TIDECORE_END_DECLS

#endif
