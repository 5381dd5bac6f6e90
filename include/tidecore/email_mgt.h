/* The e-mail manager: the SMTP settings of the event notification mail,
 * kept in "emailsetting.xml", and each user's e-mail preference inside the
 * user table.
 *
 * The file lies in $SW_CONF_PATH, else in the group folder's
 * "apache2/conf/" ("/root/apache2/conf/" without a group folder). Its SMTP
 * password is written enciphered ("aes256:" and base64 of a random block and
 * the AES-256-CBC cipher text) under a key of this installation, 32 random
 * bytes made at first use in the owner-only (0600) file
 * "emailsetting.key" beside it; a password in clear in an existing file is
 * still read, and one that does not decipher under this key reads as empty.
 *
 * Result codes: 0; 257 no memory; 262 a null argument; 280 a subject of
 * 44 characters or more; 512 no user of that name; 0x80000 the file does not
 * parse; the errors of _lockUsermgt. */
#ifndef TIDECORE_EMAIL_MGT_H
#define TIDECORE_EMAIL_MGT_H

#include <stdint.h>

#include "tidecore/error_handler.h"
#include "tidecore/export.h"
#include "tidecore/user_mgt.h"

#define EMAIL_SETTINGS_SIZE 416u
#define EMAIL_MAX_SUBJECT 43u
#define EMAIL_SMTP_AUTH_YES 1u
#define EMAIL_SMTP_AUTH_NO 3u
#define EMAIL_RC_SUBJECT_TOO_LONG 280u

#pragma pack(push, 1)

typedef struct EmailSettings {
    char smtpHost[64];    /* 0: "SMTPHost" */
    uint32_t smtpPort;    /* 64: "SMTPPort" */
    uint8_t smtpAuth;     /* 68: "SMTPAuth", 1 yes, 3 no */
    uint8_t reserved69[3];
    uint32_t setByUser;   /* 72: "setByUser" */
    uint8_t reserved76[2];
    char userName[64];    /* 78: "username" */
    char password[32];    /* 142: "password" */
    char from[48];        /* 174: "from" */
    char subject[128];    /* 222: "subject" (at most 43 characters set) */
    char receiver[48];    /* 350: "receiver" */
    uint8_t reserved398[18];
} EmailSettings;

/* The file's image: the settings and the "version" text. */
typedef struct EmailSettingFile {
    EmailSettings settings;
    char version[8];
} EmailSettingFile;

#pragma pack(pop)

typedef struct EmailManagerParams {
    const char *name;
    ErrorHandler *errorHandler;
    UserDatabase *userDatabase;
} EmailManagerParams;

typedef struct EmailManager EmailManager;

TIDECORE_BEGIN_DECLS

TIDECORE_API uint32_t email_mgt_createEmailMgt(EmailManager **manager, const EmailManagerParams *params);
TIDECORE_API uint32_t email_mgt_destroyEmailMgt(EmailManager **manager);

/* A copy of the settings; *SIZE = 416. */
TIDECORE_API uint32_t email_mgt_getEmailSetting(EmailManager *manager, EmailSettings *settings, uint32_t *size);

/* Takes SETTINGS (280 first for a subject over 43 characters); set by user
 * becomes 1. */
TIDECORE_API uint32_t email_mgt_setEmailSetting(EmailManager *manager, const EmailSettings *settings);

/* Under _lockUsermgt: a copy of the preference of the user NAME (an unknown
 * name leaves PREFERENCE as it is and gives 0); *SIZE = 168. */
TIDECORE_API uint32_t email_mgt_getUserPreference(EmailManager *manager, const char *name,
                                                  UserEmailPreference *preference, uint32_t *size);

/* Under _lockUsermgt: replaces the preference of NAME (512 when absent); *SIZE = 168. */
TIDECORE_API uint32_t email_mgt_setUserPreference(EmailManager *manager, const char *name,
                                                  const UserEmailPreference *preference, uint32_t *size);

/* Sends nothing: 0, 262 for a null manager. */
TIDECORE_API uint32_t email_mgt_testEmail(EmailManager *manager);

/* The settings file's path into PATH (512 bytes). */
TIDECORE_API void getEmailSettingFileName(char *path);

/* Reads the file into IMAGE, writing the default file first where none can
 * be read. */
TIDECORE_API uint32_t readEmailSetting(EmailSettingFile *image);

/* Sets the elements of the existing file from IMAGE and saves it. */
TIDECORE_API uint32_t writeEmailSetting(const EmailSettingFile *image);

TIDECORE_END_DECLS

#endif
