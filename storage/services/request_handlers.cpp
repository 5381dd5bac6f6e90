// The request handler set: numbered requests routed to their group's handler.
#include "tidecore/i2_layer.h"

#include "storage/decode/c_boundary.h"
#include "storage/services/user_mgt_state.h"

#include <cstring>
#include <iterator>
#include <new>

namespace {

using Handler = uint32_t (*)(RequestHandlerSet*, ServerRequest*);

struct HandlerEntry {
    uint8_t group;
    uint8_t ids;
    Handler handler;
    const char* name;
};

}  // namespace

struct RequestHandlerSet {
    ErrorHandler* errorHandler = nullptr;
    HandlerEntry entries[13] = {};
};

namespace tidecore::services {
namespace {

constexpr uint32_t kNameSize = 32;
constexpr uint8_t kUsermgtGroup = 3;

uint32_t doNothing(RequestHandlerSet*, ServerRequest*) { return 0; }

// Refused requests: 516 when they carry no input, else 1026.
uint32_t refused(const ServerRequest& r) {
    return r.inputSize == 0 ? I2_LAYER_RC_NOT_PERMITTED : I2_LAYER_RC_BAD_REQUEST;
}

// The session of the request into INFO: 0, or 517.
uint32_t sessionOf(const ServerRequest& r, SessionInfo& info) {
    SessionManager* sessions = getSessionManager();
    if (!sessions || getSession(sessions, r.sessionId, &info) != 0) return I2_LAYER_RC_NO_SESSION;
    return 0;
}

// A name field of 32 bytes; the empty name stands for the session's user.
std::string nameOf(const char* field, const SessionInfo& info) {
    const std::string_view name(field, strnlen(field, kNameSize));
    return name.empty() ? std::string(fieldView(info.session.userName)) : std::string(name);
}

uint32_t getUserRequest(ServerRequest& r) {
    if (r.inputSize != kNameSize || !r.input || !r.data) return I2_LAYER_RC_BAD_REQUEST;
    if (r.outputCapacity < USER_MGT_RECORD_SIZE) return I2_LAYER_RC_CAPACITY;
    SessionInfo info{};
    if (const uint32_t rc = sessionOf(r, info)) return rc;
    const std::string name = nameOf(static_cast<const char*>(r.input), info);
    uint32_t size = 0;
    const uint32_t rc = user_mgt_getUser(getUserMgt(), name.c_str(), static_cast<UserRecord*>(r.data), &size);
    if (rc == 0) r.returnedSize = USER_MGT_RECORD_SIZE;
    return rc;
}

// A user is changed by a session of privilege 4, or by the user's own
// session when it leaves the privilege as it is.
uint32_t modifyUserRequest(ServerRequest& r) {
    if (r.inputSize != 0 || !r.data || r.outputCapacity < USER_MGT_RECORD_SIZE) return I2_LAYER_RC_BAD_REQUEST;
    UserRecord record;
    std::memcpy(&record, r.data, sizeof record);
    if (record.name[0] == '\0') return I2_LAYER_RC_BAD_REQUEST;
    SessionInfo info{};
    if (const uint32_t rc = sessionOf(r, info)) return rc;
    const bool own = !info.session.service && fieldView(info.session.userName) == fieldView(record.name);
    const bool keepsPrivilege = record.privilege == 0 || record.privilege == info.session.privilege;
    if (info.session.privilege < USER_PRIVILEGE_SUPER && !(own && keepsPrivilege)) return I2_LAYER_RC_NOT_PERMITTED;
    uint32_t size = 0;
    const uint32_t rc = user_mgt_modUser(getUserMgt(), &record, &size);
    if (rc == 0) r.returnedSize = USER_MGT_RECORD_SIZE;
    return rc;
}

uint32_t setPasswordRequest(ServerRequest& r) {
    if (r.inputSize != 0 || !r.data || r.outputCapacity < 3 * kNameSize) return I2_LAYER_RC_BAD_REQUEST;
    char fields[3][kNameSize + 1] = {};
    for (int i = 0; i < 3; ++i) std::memcpy(fields[i], static_cast<const char*>(r.data) + i * kNameSize, kNameSize);
    SessionInfo info{};
    if (const uint32_t rc = sessionOf(r, info)) return rc;
    const std::string name = nameOf(fields[0], info);
    if (info.session.service || name != fieldView(info.session.userName)) return I2_LAYER_RC_NOT_PERMITTED;
    uint32_t size = 0;
    return user_mgt_setPwd(getUserMgt(), name.c_str(), fields[1], fields[2], 1, &size);
}

uint32_t processUsermgt(RequestHandlerSet*, ServerRequest* r) {
    if (r->requestGroup != kUsermgtGroup) return I2_LAYER_RC_BAD_REQUEST;
    switch (r->requestId) {
    case 0:
    case 1:
    case 2: return refused(*r);
    case 3: return getUserRequest(*r);
    case 4: return modifyUserRequest(*r);
    case 5: return setPasswordRequest(*r);
    case 6:
        return r->inputSize == 0 && r->outputCapacity == USER_MGT_ALL_SIZE ? I2_LAYER_RC_NOT_PERMITTED
                                                                           : I2_LAYER_RC_BAD_REQUEST;
    default: return I2_LAYER_RC_UNKNOWN_REQUEST;
    }
}

constexpr uint32_t kPreferenceOffset = 8;

uint32_t processEmailEvt(RequestHandlerSet*, ServerRequest* r) {
    switch (r->requestId) {
    case 0:
    case 1:
    case 2:
    case 4: return refused(*r);
    case 3: {
        if (r->inputSize != kNameSize) return I2_LAYER_RC_NOT_PERMITTED;
        if (!r->input || !r->data) return I2_LAYER_RC_BAD_REQUEST;
        if (r->outputCapacity < kPreferenceOffset + USER_MGT_PREFERENCE_SIZE) return I2_LAYER_RC_CAPACITY;
        SessionInfo info{};
        if (const uint32_t rc = sessionOf(*r, info)) return rc;
        const std::string name = nameOf(static_cast<const char*>(r->input), info);
        UserEmailPreference preference{};
        char* out = static_cast<char*>(r->data) + kPreferenceOffset;
        std::memcpy(&preference, out, sizeof preference);
        uint32_t size = 0;
        const uint32_t rc = email_mgt_getUserPreference(getEmailMgt(), name.c_str(), &preference, &size);
        if (rc != 0) return rc;
        std::memcpy(out, &preference, sizeof preference);
        r->returnedSize = USER_MGT_PREFERENCE_SIZE;
        return 0;
    }
    default: return I2_LAYER_RC_UNKNOWN_REQUEST;
    }
}

constexpr HandlerEntry kEntries[] = {
    {0, 2, doNothing, "_processRequestFwBypass"},     {1, 6, doNothing, "_processRequestEvent"},
    {2, 5, doNothing, "_processRequestSession"},      {3, 7, processUsermgt, "_processRequestUsermgt"},
    {4, 6, doNothing, "_processRequestScheduler"},    {5, 4, doNothing, "_processRequestLockMgt"},
    {6, 4, doNothing, "_processRequestSwmgt"},        {7, 5, processEmailEvt, "_processRequestEmailEvt"},
    {8, 5, doNothing, "_processRequestImexport"},     {9, 15, doNothing, "_processRequestSwCfg"},
    {10, 7, doNothing, "_processRequestFlashMgmt"},   {11, 3, doNothing, "_processRequestSystemMgt"},
    {12, 4, doNothing, "_processRequestDebugMgt"},
};
static_assert(std::size(kEntries) == sizeof(RequestHandlerSet::entries) / sizeof(HandlerEntry));

}  // namespace
}  // namespace tidecore::services

using namespace tidecore::services;

extern "C" {

uint32_t createRequestHandlerSet(RequestHandlerSet** set, const RequestHandlerSetParams* params) {
    if (!set || !params) return I2_LAYER_RC_BAD_REQUEST;
    auto* made = new (std::nothrow) RequestHandlerSet;
    if (!made) return USER_MGT_RC_NO_MEMORY;
    made->errorHandler = params->errorHandler;
    std::copy(std::begin(kEntries), std::end(kEntries), made->entries);
    *set = made;
    return 0;
}

uint32_t destroyRequestHandlerSet(RequestHandlerSet** set) {
    if (!set || !*set) return I2_LAYER_RC_BAD_REQUEST;
    delete *set;
    *set = nullptr;
    return 0;
}

uint32_t handleRequest(RequestHandlerSet* set, ServerRequest* request) {
    if (!set || !request) {
        if (request) request->result = I2_LAYER_RESULT_NO_SET;
        return I2_LAYER_RC_BAD_REQUEST;
    }
    return tidecore::cBoundary([&]() -> uint32_t {
        logInfoMsg(set->errorHandler, "handleRequest() req grp %d req id %d ...", request->requestGroup,
                   request->requestId);
        request->returnedSize = 0;
        const HandlerEntry* entry = nullptr;
        for (const HandlerEntry& e : set->entries)
            if (e.handler && e.group == request->requestGroup) entry = &e;
        if (!entry) return I2_LAYER_RC_NO_HANDLER;
        if (request->requestId >= entry->ids) {
            logInfoMsg(set->errorHandler, "_getRequestHandler(), handler grp %d, ids %d", entry->group, entry->ids);
            return I2_LAYER_RC_NO_HANDLER;
        }
        const uint32_t rc = entry->handler(set, request);
        if (rc != 0) request->returnedSize = 0;
        request->result = rc;
        logInfoMsg(set->errorHandler, "[%s:%d] %s() return 0x%x, session %d reqGrp %d reqId %d", __FILE__, __LINE__,
                   entry->name, rc, static_cast<int>(request->sessionId), request->requestGroup, request->requestId);
        return rc;
    });
}

}  // extern "C"
