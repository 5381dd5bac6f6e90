// The e-mail manager: SMTP settings and the users' e-mail preferences.
#include "tidecore/email_mgt.h"

#include "tidecore/i2_layer.h"

#include "storage/decode/c_boundary.h"
#include "storage/services/user_mgt_state.h"

#include <cstring>
#include <new>
#include <string>

// Destroying the manager deletes this object alone: errorHandler and userDatabase are plain
// pointers taken from the creation parameters and are not freed with it.
struct EmailManager {
    std::string name;
    ErrorHandler* errorHandler = nullptr;
    EmailSettings settings{};
    UserDatabase* userDatabase = nullptr;
};

using namespace tidecore::services;

// Callers of the C interface get this struct copied whole and are told EMAIL_SETTINGS_SIZE as its
// size, so a change of size or of the offsets below must stop the build.
static_assert(sizeof(EmailSettings) == EMAIL_SETTINGS_SIZE);
static_assert(offsetof(EmailSettings, setByUser) == 72 && offsetof(EmailSettings, userName) == 78 &&
              offsetof(EmailSettings, receiver) == 350);

namespace {

// The first record of that name, or null when there is none or no database. The result points into
// the shared database, so both callers look it up and use it inside underUserLock(). The cap keeps
// a larger userCount from leading the loop past USER_MGT_MAX_USERS records.
UserRecord* findUser(UserDatabase* db, const char* name) {
    if (!db) return nullptr;
    for (unsigned i = 0; i < std::min<unsigned>(db->userCount, USER_MGT_MAX_USERS); ++i)
        if (fieldView(db->users[i].name) == name) return &db->users[i];
    return nullptr;
}

// BODY under the user manager's mutex.
template <typename Body>
uint32_t underUserLock(Body&& body) {
    // When the lock is refused, its code is returned and the body does not run. After that the
    // body's error wins over the unlock's: 3 and 5 give 3, 0 and 5 give 5.
    if (const uint32_t rc = _lockUsermgt()) return rc;
    const uint32_t rc = body();
    const uint32_t unlocked = _unlockUsermgt();
    return rc ? rc : unlocked;
}

}  // namespace

extern "C" {

uint32_t email_mgt_createEmailMgt(EmailManager** manager, const EmailManagerParams* params) {
    if (!manager || !params) return USER_MGT_RC_NULL_ARGUMENT;
    return tidecore::cBoundary(
        [&]() -> uint32_t {
            logInfoMsg(params->errorHandler, "email_mgt_createEmailMgt()");
            auto* made = new (std::nothrow) EmailManager;
            if (!made) return USER_MGT_RC_NO_MEMORY;
            // A null name becomes an empty one, and a longer name is cut to 255 characters.
            made->name = std::string(params->name ? params->name : "").substr(0, 255);
            made->errorHandler = params->errorHandler;
            made->userDatabase = params->userDatabase;
            *manager = made;
            return 0;
        },
        USER_MGT_RC_NO_MEMORY);
}

uint32_t email_mgt_destroyEmailMgt(EmailManager** manager) {
    if (!manager || !*manager) return USER_MGT_RC_NULL_ARGUMENT;
    delete *manager;
    *manager = nullptr;
    return 0;
}

uint32_t email_mgt_getEmailSetting(EmailManager* manager, EmailSettings* settings, uint32_t* size) {
    if (!manager || !settings || !size) return USER_MGT_RC_NULL_ARGUMENT;
    *size = EMAIL_SETTINGS_SIZE;
    *settings = manager->settings;
    return 0;
}

uint32_t email_mgt_setEmailSetting(EmailManager* manager, const EmailSettings* settings) {
    if (!manager || !settings) return USER_MGT_RC_NULL_ARGUMENT;
    // Checked before the copy, so that a refused subject leaves the stored settings as they were.
    // strnlen stays inside the field when it has no terminator.
    if (strnlen(settings->subject, sizeof settings->subject) > EMAIL_MAX_SUBJECT) return EMAIL_RC_SUBJECT_TOO_LONG;
    manager->settings = *settings;
    // Overrides whatever flag the caller passed in the struct.
    manager->settings.setByUser = 1;
    return 0;
}

uint32_t email_mgt_getUserPreference(EmailManager* manager, const char* name, UserEmailPreference* preference,
                                     uint32_t* size) {
    if (!manager || !name || !preference || !size) return USER_MGT_RC_NULL_ARGUMENT;
    return underUserLock([&]() -> uint32_t {
        *size = USER_MGT_PREFERENCE_SIZE;
        // An unknown name still gives 0 and leaves *preference as the caller had it; the setter
        // below answers USER_MGT_RC_NO_USER instead.
        if (const UserRecord* user = findUser(manager->userDatabase, name)) *preference = user->emailPreference;
        return 0;
    });
}

uint32_t email_mgt_setUserPreference(EmailManager* manager, const char* name, const UserEmailPreference* preference,
                                     uint32_t* size) {
    if (!manager || !name || !preference || !size) return USER_MGT_RC_NULL_ARGUMENT;
    return underUserLock([&]() -> uint32_t {
        *size = USER_MGT_PREFERENCE_SIZE;
        UserRecord* user = findUser(manager->userDatabase, name);
        if (!user) return USER_MGT_RC_NO_USER;
        user->emailPreference = *preference;
        return 0;
    });
}

uint32_t email_mgt_testEmail(EmailManager* manager) { return manager ? 0 : USER_MGT_RC_NULL_ARGUMENT; }

}  // extern "C"
