// The user manager: accounts, logins and passwords.
#include "tidecore/user_mgt.h"

#include "tidecore/decode_text_checks.h"
#include "tidecore/i2_layer.h"
#include "tidecore/result_codes.h"
#include "tidecore/swmgt.h"

#include "storage/decode/c_boundary.h"
#include "storage/services/password_hash.h"
#include "storage/services/user_mgt_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tidecore::services {
namespace {

constexpr size_t kMaxPassword = 31;
constexpr size_t kMaxName = 31;

std::string setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

UserRecord* findUser(UserDatabase& db, std::string_view name) {
    const unsigned count = std::min<unsigned>(db.userCount, USER_MGT_MAX_USERS);
    for (unsigned i = 0; i < count; ++i)
        if (fieldView(db.users[i].name) == name) return &db.users[i];
    return nullptr;
}

// A record as it is handed out: no password texts.
UserRecord handedOut(const UserRecord& user) {
    UserRecord copy = user;
    std::memset(copy.password, 0, sizeof copy.password);
    std::memset(copy.storedPassword, 0, sizeof copy.storedPassword);
    return copy;
}

// The stored text of the password in USER's password field, or 520.
uint32_t storePassword(UserRecord& user) {
    const std::string_view password = fieldView(user.password).substr(0, kMaxPassword);
    if (password.empty()) return USER_MGT_RC_EMPTY_PASSWORD;
    setField(user.storedPassword, hashPassword(password));
    std::memset(user.password, 0, sizeof user.password);
    return 0;
}

void removeAt(UserDatabase& db, unsigned index) {
    std::copy(db.users + index + 1, db.users + db.userCount, db.users + index);
    db.users[db.userCount - 1] = UserRecord{};
    --db.userCount;
}

std::string text(const char* value) { return value ? std::string(value) : std::string(); }

}  // namespace

std::string userdbTextKey() { return setting("CORVANE_USERDB_TEXT_KEY", "vob5860").substr(0, 7); }
std::string defaultAdminPassword() { return setting("CORVANE_ADMIN_PASSWORD", "tolvemar"); }

}  // namespace tidecore::services

using namespace tidecore::services;

static_assert(sizeof(UserRecord) == USER_MGT_RECORD_SIZE);
static_assert(offsetof(UserRecord, email) == 208 && offsetof(UserRecord, emailPreference) == 264);
static_assert(sizeof(UserEmailPreference) == USER_MGT_PREFERENCE_SIZE);
static_assert(sizeof(UserTable) == USER_MGT_ALL_SIZE);

extern "C" {

uint32_t user_mgt_createUserMgt(UserManager** manager, const UserManagerParams* params) {
    if (!manager || !params) return USER_MGT_RC_NULL_ARGUMENT;
    return tidecore::cBoundary(
        [&]() -> uint32_t {
            logInfoMsg(params->errorHandler, "user_mgt_createUserMgt()");
            auto* made = new (std::nothrow) UserManager;
            if (!made) return USER_MGT_RC_NO_MEMORY;
            made->name = text(params->name).substr(0, 255);
            made->errorHandler = params->errorHandler;
            setField(made->db.key, userdbTextKey());
            *manager = made;
            return 0;
        },
        USER_MGT_RC_NO_MEMORY);
}

uint32_t user_mgt_destroyUserMgt(UserManager** manager) {
    if (!manager || !*manager) return USER_MGT_RC_NULL_ARGUMENT;
    delete *manager;
    *manager = nullptr;
    return 0;
}

UserDatabase* user_mgt_getUserDB(UserManager* manager) { return manager ? &manager->db : nullptr; }

uint32_t updateUserManager(UserManager* manager) {
    if (!manager) return USER_MGT_RC_NULL_ARGUMENT;
    UserManager* global = getUserMgt();
    return tidecore::cBoundary([&]() -> uint32_t {
        std::unique_lock<std::mutex> lock;
        if (global) lock = std::unique_lock(global->mutex);
        setField(manager->db.key, userdbTextKey());
        const unsigned count = std::min<unsigned>(manager->db.userCount, USER_MGT_MAX_USERS);
        for (unsigned i = 0; i < count; ++i) {
            std::memset(manager->db.users[i].password, 0, sizeof manager->db.users[i].password);
            if (!readableStoredPassword(fieldView(manager->db.users[i].storedPassword), manager->db.key))
                return I2_RC_INVALID_PARAMETER;
        }
        return 0;
    });
}

uint32_t user_mgt_validateUserLogin(const char* name, const char* password, uint8_t* privilege) {
    if (!name || !password || !privilege) return USER_MGT_RC_NULL_ARGUMENT;
    UserManager* manager = getUserMgt();
    if (!manager) return USER_MGT_RC_LOGIN_REFUSED;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::lock_guard lock(manager->mutex);
        UserRecord* user = findUser(manager->db, name);
        if (!user) return USER_MGT_RC_LOGIN_REFUSED;
        const PasswordMatch match = checkPassword(fieldView(user->storedPassword), password, manager->db.key);
        if (match != PasswordMatch::No) *privilege = user->privilege;
        if (!user->enabled) {
            *privilege = user->privilege;
            return USER_MGT_RC_DISABLED;
        }
        if (match == PasswordMatch::No) return USER_MGT_RC_LOGIN_REFUSED;
        if (match == PasswordMatch::YesOldForm)
            setField(user->storedPassword, hashPassword(std::string_view(password).substr(0, kMaxPassword)));
        return 0;
    });
}

uint32_t user_mgt_getUser(UserManager* manager, const char* name, UserRecord* user, uint32_t* size) {
    if (!manager || !name || !user || !size) return USER_MGT_RC_NULL_ARGUMENT;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::lock_guard lock(manager->mutex);
        *size = USER_MGT_RECORD_SIZE;
        const UserRecord* found = findUser(manager->db, name);
        if (!found) return USER_MGT_RC_NO_USER;
        *user = handedOut(*found);
        return 0;
    });
}

uint32_t user_mgt_getUserAll(UserManager* manager, UserTable* table, uint32_t* size) {
    if (!manager || !table || !size) return USER_MGT_RC_NULL_ARGUMENT;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::lock_guard lock(manager->mutex);
        *size = USER_MGT_ALL_SIZE;
        *table = UserTable{};
        table->count = std::min<uint8_t>(manager->db.userCount, USER_MGT_MAX_USERS);
        for (unsigned i = 0; i < table->count; ++i) table->users[i] = handedOut(manager->db.users[i]);
        return 0;
    });
}

uint32_t user_mgt_addUser(UserManager* manager, const UserRecord* user, uint32_t* size) {
    if (!manager || !user || !size) return USER_MGT_RC_NULL_ARGUMENT;
    // The name as it is kept: 31 characters at most, even from a field without a terminator.
    const std::string name(fieldView(user->name).substr(0, kMaxName));
    if (const uint32_t rc = decod_validateStringUsername(name.c_str())) return rc;
    if (name.empty()) return USER_MGT_RC_NO_USER;
    return tidecore::cBoundary([&]() -> uint32_t {
        UserRecord added = *user;
        setField(added.name, name);
        std::memset(added.storedPassword, 0, sizeof added.storedPassword);
        *size = USER_MGT_RECORD_SIZE;
        // The slow hash runs before the lock is taken.
        if (const uint32_t rc = storePassword(added)) return rc;
        std::fill(added.emailPreference.thresholds, added.emailPreference.thresholds + USER_MGT_FILE_CLASSES, 5);
        added.emailPreference.word = 0;
        added.emailPreference.enableNotify = 0;
        std::lock_guard lock(manager->mutex);
        if (manager->db.userCount >= USER_MGT_MAX_USERS) return USER_MGT_RC_TABLE_FULL;
        if (findUser(manager->db, name)) return USER_MGT_RC_NO_USER;
        manager->db.users[manager->db.userCount++] = added;
        return 0;
    });
}

uint32_t user_mgt_modUser(UserManager* manager, const UserRecord* user, uint32_t* size) {
    if (!manager || !user || !size) return USER_MGT_RC_NULL_ARGUMENT;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::lock_guard lock(manager->mutex);
        *size = USER_MGT_RECORD_SIZE;
        UserRecord* found = findUser(manager->db, fieldView(user->name));
        if (!found) return USER_MGT_RC_NO_USER;
        if (user->privilege != 0) found->privilege = user->privilege;
        setField(found->displayName, fieldView(user->displayName), 39);
        setField(found->email, fieldView(user->email), 47);
        found->enabled = user->enabled;
        return 0;
    });
}

uint32_t user_mgt_deleteUser(UserManager* manager, const char* name, uint32_t* size) {
    if (!manager || !name || !size) return USER_MGT_RC_NULL_ARGUMENT;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::lock_guard lock(manager->mutex);
        *size = USER_MGT_RECORD_SIZE;
        UserRecord* found = findUser(manager->db, name);
        if (!found) return USER_MGT_RC_NO_USER;
        removeAt(manager->db, static_cast<unsigned>(found - manager->db.users));
        return 0;
    });
}

uint32_t user_mgt_setPwd(UserManager* manager, const char* name, const char* oldPassword, const char* newPassword,
                         uint8_t check, uint32_t* size) {
    if (!manager || !name || !newPassword || !size || (check == 1 && !oldPassword)) return USER_MGT_RC_NULL_ARGUMENT;
    return tidecore::cBoundary([&]() -> uint32_t {
        const std::string_view fresh = std::string_view(newPassword).substr(0, kMaxPassword);
        std::string stored;
        {
            std::lock_guard lock(manager->mutex);
            UserRecord* found = findUser(manager->db, name);
            if (!found) return USER_MGT_RC_NO_USER;
            stored = fieldView(found->storedPassword);
        }
        if (check == 1 && checkPassword(stored, oldPassword, manager->db.key) == PasswordMatch::No)
            return USER_MGT_RC_OLD_PASSWORD;
        *size = 0;
        if (fresh.empty()) return USER_MGT_RC_EMPTY_PASSWORD;
        const std::string hashed = hashPassword(fresh);
        std::lock_guard lock(manager->mutex);
        UserRecord* found = findUser(manager->db, name);
        if (!found) return USER_MGT_RC_NO_USER;
        // A change made meanwhile by someone else wins over an unchecked old password.
        if (check == 1 && fieldView(found->storedPassword) != stored) return USER_MGT_RC_OLD_PASSWORD;
        setField(found->storedPassword, hashed);
        return 0;
    });
}

uint32_t user_mgt_restore_factorydefaults(UserManager* manager, const UserTable* defaults, uint32_t* size) {
    if (!manager || !defaults || !size) return USER_MGT_RC_NULL_ARGUMENT;
    return tidecore::cBoundary([&]() -> uint32_t {
        UserTable table = *defaults;
        table.count = std::min<uint8_t>(table.count, USER_MGT_MAX_USERS);
        for (unsigned i = 0; i < table.count; ++i)
            if (const uint32_t rc = storePassword(table.users[i])) return rc;
        bool used[USER_MGT_MAX_USERS] = {};
        std::lock_guard lock(manager->mutex);
        *size = USER_MGT_ALL_SIZE;
        UserDatabase& db = manager->db;
        for (unsigned i = 0; i < db.userCount;) {
            unsigned match = 0;
            while (match < table.count && fieldView(table.users[match].name) != fieldView(db.users[i].name)) ++match;
            if (match < table.count && !used[match]) {
                db.users[i++] = table.users[match];
                used[match] = true;
            } else {
                removeAt(db, i);
            }
        }
        for (unsigned i = 0; i < table.count && db.userCount < USER_MGT_MAX_USERS; ++i)
            if (!used[i]) db.users[db.userCount++] = table.users[i];
        return 0;
    });
}

uint32_t restartEmaild(void) { return swmgt_startStopDaemon("Email", SWMGT_ACTION_RESTART, 1); }

uint32_t _lockUsermgt(void) {
    UserManager* manager = getUserMgt();
    if (!manager) return USER_MGT_RC_MUTEX;
    return tidecore::cBoundary([&]() -> uint32_t {
        manager->mutex.lock();
        return 0;
    }, USER_MGT_RC_MUTEX);
}

uint32_t _unlockUsermgt(void) {
    UserManager* manager = getUserMgt();
    if (!manager) return USER_MGT_RC_MUTEX;
    manager->mutex.unlock();
    return 0;
}

uint32_t authorizeNonSuperUser(uint32_t sessionId, const char* name) {
    if (!name) return USER_MGT_RC_NULL_ARGUMENT;
    SessionManager* sessions = getSessionManager();
    if (!sessions) return USER_MGT_RC_NO_SESSION;
    SessionInfo info{};
    if (getSession(sessions, sessionId, &info) != 0) return USER_MGT_RC_NO_SESSION;
    if (info.session.privilege >= USER_PRIVILEGE_SUPER) return 0;
    return fieldView(info.session.userName) == name ? 0 : USER_MGT_RC_NOT_PERMITTED;
}

uint32_t isSuperUser(uint32_t) { return 0; }

}  // extern "C"
