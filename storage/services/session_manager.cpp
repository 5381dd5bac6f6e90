// The session manager: logged-in sessions, their time-outs and the
// firmware lock owner.
#include "tidecore/i2_layer.h"

#include "storage/decode/c_boundary.h"
#include "storage/services/session_state.h"
#include "storage/services/user_mgt_state.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

namespace {

struct KindEntry {
    char name[16];
    uint32_t timeout;  // seconds; "rs232" holds 86,400, past a 16-bit word
};

}  // namespace

struct SessionManager {
    ErrorHandler* errorHandler = nullptr;
    std::mutex mutex;
    std::vector<SessionRecord> active;  // newest first
    uint32_t activeCount = 0;
    uint32_t serviceCount = 0;
    uint32_t nextId = 0;
    uint32_t fwLockSession = 0;
    uint32_t fwLockKind = 0;
    uint64_t fwLockValue = 0;
    uint16_t maxUserSessions = 0;
    uint16_t second = 0;
    KindEntry kinds[I2_SESSION_KINDS] = {};
    platform::Clock* clock = &platform::systemClock();
};

namespace tidecore::services {
namespace {

constexpr struct {
    const char* name;
    uint32_t timeout;
} kInitialKinds[] = {{"telnet", 0},  {"rs232", 86400}, {"inband", 1440}, {"www", 0},
                     {"cim", 1440}, {"mangler", 1440}, {"ssh", 0}};

constexpr struct {
    I2ServiceKind kind;
    const char* name;
    uint8_t privilege;
} kServiceKinds[] = {{I2_SERVICE_SNMP, "snmp", 4},       {I2_SERVICE_EMAIL, "email", 4},
                     {I2_SERVICE_CIM, "cim", 4},         {I2_SERVICE_MANGLER, "mangler", 4},
                     {I2_SERVICE_SLPA, "slpa", 4},       {I2_SERVICE_NETSEND, "netsend", 1},
                     {I2_SERVICE_BGASCHED, "bgasched", 3}};

int64_t nowSeconds(SessionManager& m) {
    return std::chrono::duration_cast<std::chrono::seconds>(m.clock->wallNow().time_since_epoch()).count();
}

// A session id from the system's random source: not 0.
uint32_t randomId() {
    for (;;) {
        uint32_t id = 0;
        const ssize_t got = ::getrandom(&id, sizeof id, 0);
        if (got == static_cast<ssize_t>(sizeof id) && id != 0) return id;
        if (got < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "getrandom");
    }
}

bool idInUse(const SessionManager& m, uint32_t id) {
    return std::any_of(m.active.begin(), m.active.end(), [&](const SessionRecord& s) { return s.sessionId == id; });
}

void drawNextId(SessionManager& m) {
    do m.nextId = randomId();
    while (idInUse(m, m.nextId));
}

int64_t timeoutOf(const SessionManager& m, std::string_view kind) {
    for (const KindEntry& entry : m.kinds)
        if (entry.name[0] && fieldView(entry.name) == kind) return entry.timeout;
    return I2_SESSION_DEFAULT_TIMEOUT;
}

void removeAt(SessionManager& m, size_t index) {
    const SessionRecord gone = m.active[index];
    m.active.erase(m.active.begin() + static_cast<ptrdiff_t>(index));
    --m.activeCount;
    if (gone.service) --m.serviceCount;
    logInfoMsg(m.errorHandler, "_deleteSession(), delete session %u", gone.sessionId);
}

void sweep(SessionManager& m) {
    const int64_t now = nowSeconds(m);
    for (size_t i = 0; i < m.active.size();) {
        const SessionRecord& s = m.active[i];
        const std::string_view kind = fieldView(s.kind);
        if (!s.service && kind != "rs232" && now - s.lastAccessTime > timeoutOf(m, kind)) {
            const uint32_t id = s.sessionId;
            removeAt(m, i);
            logInfoMsg(m.errorHandler, "Remove the timeout session %u", id);
        } else {
            ++i;
        }
    }
}

size_t userSessions(const SessionManager& m) { return m.activeCount - m.serviceCount; }

// Room for a user session of PRIVILEGE: 0, or 518.
uint32_t makeRoom(SessionManager& m, uint8_t privilege) {
    if (userSessions(m) < m.maxUserSessions) return 0;
    sweep(m);
    if (userSessions(m) < m.maxUserSessions) return 0;
    logInfoMsg(m.errorHandler, "_kickoutSession() user sessions full");
    if (privilege < USER_PRIVILEGE_SUPER) return I2_LAYER_RC_SESSION_LIMIT;
    const int64_t now = nowSeconds(m);
    size_t oldest = m.active.size();
    for (size_t i = 0; i < m.active.size(); ++i)
        if (!m.active[i].service &&
            (oldest == m.active.size() ||
             now - m.active[i].lastAccessTime > now - m.active[oldest].lastAccessTime))
            oldest = i;
    if (oldest == m.active.size()) return I2_LAYER_RC_SESSION_LIMIT;
    const uint32_t id = m.active[oldest].sessionId;
    removeAt(m, oldest);
    logInfoMsg(m.errorHandler, "_kickoutSession(), %u", id);
    return 0;
}

uint32_t open(SessionManager& m, std::string_view name, std::string_view kind, uint8_t privilege, bool service,
              uint32_t* sessionId) {
    SessionRecord record{};
    record.loginTime = record.lastAccessTime = nowSeconds(m);
    setField(record.userName, name, 31);
    record.privilege = privilege;
    record.service = service ? 1 : 0;
    setField(record.kind, kind, 15);
    std::lock_guard lock(m.mutex);
    if (!service)
        if (const uint32_t rc = makeRoom(m, privilege)) return rc;
    record.sessionId = m.nextId;
    m.active.insert(m.active.begin(), record);
    drawNextId(m);
    ++m.activeCount;
    if (service) ++m.serviceCount;
    *sessionId = record.sessionId;
    logInfoMsg(m.errorHandler, "user %s through %s logged in with session id %d", record.userName, record.kind,
               static_cast<int>(record.sessionId));
    return 0;
}

SessionInfo infoOf(const SessionManager& m, const SessionRecord& s) {
    SessionInfo info{};
    info.session = s;
    if (m.fwLockSession != 0 && m.fwLockSession == s.sessionId) {
        info.ownsFwLock = 1;
        info.fwLockKind = static_cast<uint8_t>(m.fwLockKind);
        info.fwLockValue = m.fwLockValue;
    }
    return info;
}

// Applies PRIVILEGE to the user sessions of NAME (0 removes them).
void applyToUser(SessionManager& m, std::string_view name, uint8_t privilege) {
    for (size_t i = 0; i < m.active.size();) {
        SessionRecord& s = m.active[i];
        if (s.service || fieldView(s.userName) != name) {
            ++i;
        } else if (privilege == 0) {
            removeAt(m, i);
        } else {
            s.privilege = privilege;
            ++i;
        }
    }
}

}  // namespace

void setSessionManagerClock(SessionManager* manager, platform::Clock& clock) {
    std::lock_guard lock(manager->mutex);
    manager->clock = &clock;
}

}  // namespace tidecore::services

using namespace tidecore::services;

static_assert(sizeof(SessionRecord) == 88 && offsetof(SessionRecord, kind) == 66);
static_assert(sizeof(SessionInfo) == 104 && offsetof(SessionInfo, fwLockValue) == 96);

extern "C" {

uint32_t createSessionManager(SessionManager** manager, const SessionManagerParams* params) {
    if (!manager || !params) return I2_LAYER_RC_BAD_REQUEST;
    return tidecore::cBoundary([&]() -> uint32_t {
        auto* made = new (std::nothrow) SessionManager;
        if (!made) return USER_MGT_RC_NO_MEMORY;
        made->errorHandler = params->errorHandler;
        made->maxUserSessions = params->maxUserSessions;
        made->second = params->second;
        for (size_t i = 0; i < std::size(kInitialKinds); ++i) {
            setField(made->kinds[i].name, kInitialKinds[i].name);
            made->kinds[i].timeout = kInitialKinds[i].timeout;
        }
        drawNextId(*made);
        *manager = made;
        return 0;
    });
}

uint32_t destroySessionManager(SessionManager** manager) {
    if (!manager || !*manager) return I2_LAYER_RC_BAD_REQUEST;
    delete *manager;
    *manager = nullptr;
    return 0;
}

uint32_t login(SessionManager* manager, const char* name, const char* password, const char* kind,
               uint32_t* sessionId, uint8_t* privilege) {
    if (!manager || !name || !password || !kind || !sessionId || !privilege) return I2_LAYER_RC_BAD_REQUEST;
    return tidecore::cBoundary([&]() -> uint32_t {
        uint8_t userPrivilege = 0;
        if (const uint32_t rc = user_mgt_validateUserLogin(name, password, &userPrivilege)) return rc;
        if (const uint32_t rc = open(*manager, name, kind, userPrivilege, false, sessionId)) return rc;
        *privilege = userPrivilege;
        return 0;
    });
}

uint32_t loginServiceSession(SessionManager* manager, uint32_t kind, uint32_t* sessionId, uint8_t* privilege) {
    if (!manager || !sessionId || !privilege) return I2_LAYER_RC_BAD_REQUEST;
    const auto* entry = std::find_if(std::begin(kServiceKinds), std::end(kServiceKinds),
                                     [&](const auto& e) { return static_cast<uint32_t>(e.kind) == kind; });
    if (entry == std::end(kServiceKinds)) return I2_LAYER_RC_BAD_REQUEST;
    return tidecore::cBoundary([&]() -> uint32_t {
        if (const uint32_t rc = open(*manager, "", entry->name, entry->privilege, true, sessionId)) return rc;
        *privilege = entry->privilege;
        return 0;
    });
}

uint32_t logout(SessionManager* manager, uint32_t sessionId) {
    if (!manager) return I2_LAYER_RC_BAD_REQUEST;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::lock_guard lock(manager->mutex);
        for (size_t i = 0; i < manager->active.size(); ++i) {
            if (manager->active[i].sessionId != sessionId) continue;
            const std::string user(fieldView(manager->active[i].userName));
            removeAt(*manager, i);
            logInfoMsg(manager->errorHandler, "user %s logged out session %d", user.c_str(),
                       static_cast<int>(sessionId));
            return 0;
        }
        return I2_LAYER_RC_NO_SESSION;
    });
}

uint32_t getSession(SessionManager* manager, uint32_t sessionId, SessionInfo* info) {
    if (!manager || !info) return I2_LAYER_RC_BAD_REQUEST;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::lock_guard lock(manager->mutex);
        sweep(*manager);
        for (SessionRecord& s : manager->active) {
            if (s.sessionId != sessionId) continue;
            s.lastAccessTime = nowSeconds(*manager);
            *info = infoOf(*manager, s);
            return 0;
        }
        logInfoMsg(manager->errorHandler, "getSession(), _searchSession() failed");
        return I2_LAYER_RC_NO_SESSION;
    });
}

uint32_t getSessions(SessionManager* manager, SessionInfo* infos, uint32_t* count) {
    if (!manager || !count) return I2_LAYER_RC_BAD_REQUEST;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::lock_guard lock(manager->mutex);
        sweep(*manager);
        const size_t users = userSessions(*manager);
        if (*count < users) return I2_LAYER_RC_CAPACITY;
        if (users && !infos) return I2_LAYER_RC_BAD_REQUEST;
        uint32_t n = 0;
        for (const SessionRecord& s : manager->active)
            if (!s.service) infos[n++] = infoOf(*manager, s);
        *count = n;
        return 0;
    });
}

uint32_t setFwLockOwner(SessionManager* manager, uint32_t sessionId, uint32_t kind, uint64_t value) {
    if (!manager) return I2_LAYER_RC_BAD_REQUEST;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::lock_guard lock(manager->mutex);
        manager->fwLockSession = sessionId;
        manager->fwLockKind = kind;
        manager->fwLockValue = value;
        return 0;
    });
}

uint32_t setSessionTimeout(SessionManager* manager, uint32_t seconds, const char* kind) {
    if (!manager || !kind) return I2_LAYER_RC_BAD_REQUEST;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::lock_guard lock(manager->mutex);
        for (KindEntry& entry : manager->kinds)
            if (entry.name[0] && fieldView(entry.name) == kind)
                entry.timeout = seconds > UINT32_MAX - 60u ? UINT32_MAX : seconds + 60u;
        return 0;
    });
}

uint32_t handleUserInfoChange(SessionManager* manager, const UserRecord* user, uint8_t privilege) {
    if (!manager || !user) return I2_LAYER_RC_BAD_REQUEST;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::lock_guard lock(manager->mutex);
        applyToUser(*manager, fieldView(user->name), privilege);
        return 0;
    });
}

uint32_t importUpdateSession(SessionManager* manager, const UserDatabase* db) {
    if (!manager || !db) return I2_LAYER_RC_BAD_REQUEST;
    return tidecore::cBoundary([&]() -> uint32_t {
        std::lock_guard lock(manager->mutex);
        const unsigned count = std::min<unsigned>(db->userCount, USER_MGT_MAX_USERS);
        for (unsigned i = 0; i < count; ++i)
            applyToUser(*manager, fieldView(db->users[i].name), db->users[i].enabled ? db->users[i].privilege : 0);
        for (size_t i = 0; i < manager->active.size();) {
            const std::string_view name = fieldView(manager->active[i].userName);
            const bool known = std::any_of(db->users, db->users + count,
                                           [&](const UserRecord& u) { return fieldView(u.name) == name; });
            if (manager->active[i].service || known)
                ++i;
            else
                removeAt(*manager, i);
        }
        return 0;
    });
}

}  // extern "C"
