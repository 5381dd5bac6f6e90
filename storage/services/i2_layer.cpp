// The server layer: one per process, reached through the accessors.
#include "tidecore/i2_layer.h"

#include "storage/decode/c_boundary.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

// A finished layer owns its managers and the error handler, and destroyI2Layer() frees them all.
// The pointers start as null so that a layer whose building stopped halfway can be destroyed the
// same way.
struct I2Layer {
    ErrorHandler* errorHandler = nullptr;
    char pidFilePath[256] = {};
    SessionManager* sessionManager = nullptr;
    RequestHandlerSet* requestHandlerSet = nullptr;
    UserManager* userManager = nullptr;
    uint32_t word = 0;
    uint8_t reserved[20] = {};
    EmailManager* emailManager = nullptr;
};

namespace {

// The slot that limits the process to one layer. The accessors below load it and hand out plain
// pointers, so nothing may still be using those when the layer is destroyed.
std::atomic<I2Layer*> processLayer{nullptr};

// Builds the managers in the order of their needs: the e-mail manager comes last because it takes
// its database from the user manager. A failure returns at once and leaves what is already made in
// LAYER, for createI2Layer() to free.
uint32_t build(I2Layer& layer, const I2LayerParams& params) {
    const UserManagerParams users{"/user.xml", layer.errorHandler};
    if (const uint32_t rc = user_mgt_createUserMgt(&layer.userManager, &users)) return rc;
    // A maxUserSessions of 0 selects I2_DEFAULT_MAX_USER_SESSIONS.
    const SessionManagerParams sessions{
        layer.errorHandler,
        params.maxUserSessions ? params.maxUserSessions : static_cast<uint16_t>(I2_DEFAULT_MAX_USER_SESSIONS),
        params.secondSessionSetting};
    if (const uint32_t rc = createSessionManager(&layer.sessionManager, &sessions)) return rc;
    const RequestHandlerSetParams handlers{layer.errorHandler};
    if (const uint32_t rc = createRequestHandlerSet(&layer.requestHandlerSet, &handlers)) return rc;
    // createEmailMgt() tells failure only by null, so the error code is chosen here.
    if (!createEmailMgt(&layer)) {
        logErrMsg(layer.errorHandler, USER_MGT_RC_NO_MEMORY, "createEmailMgt() failed");
        return USER_MGT_RC_NO_MEMORY;
    }
    return 0;
}

}  // namespace

extern "C" {

uint32_t createI2Layer(I2Layer** layer, const I2LayerParams* params) {
    if (!layer || !params) return I2_LAYER_RC_BAD_REQUEST;
    return tidecore::cBoundary([&]() -> uint32_t {
        logInfoMsg(params->errorHandler, "createI2Layer()");
        auto* made = new (std::nothrow) I2Layer;
        if (!made) return USER_MGT_RC_NO_MEMORY;
        made->errorHandler = params->errorHandler;
        const char* pid = std::getenv("I2_PID_FILE_PATH");
        std::snprintf(made->pidFilePath, sizeof made->pidFilePath, "%s", pid ? pid : "/var/run/i2.pid");
        I2Layer* none = nullptr;
        // The slot is taken before the managers are built, so a second creator is turned away even
        // while the first is still building. In that time the accessors can return null for a
        // manager. The loser has no managers yet, so a plain delete is enough.
        if (!processLayer.compare_exchange_strong(none, made)) {
            made->errorHandler = nullptr;
            delete made;
            return I2_LAYER_RC_NOT_PERMITTED;
        }
        // Destroying the half-built layer also empties the slot, so creation can be tried again.
        // *layer is set only on success.
        if (const uint32_t rc = build(*made, *params)) {
            made->errorHandler = nullptr;  // the caller keeps its handler when the layer is not made
            destroyI2Layer(&made);
            return rc;
        }
        *layer = made;
        return 0;
    });
}

uint32_t destroyI2Layer(I2Layer** layer) {
    if (!layer || !*layer) return I2_LAYER_RC_BAD_REQUEST;
    I2Layer* gone = *layer;
    I2Layer* expected = gone;
    // The slot is emptied before the managers go, so that new calls to the process-wide accessors
    // get null. The exchange leaves the slot alone when it does not hold this layer.
    processLayer.compare_exchange_strong(expected, nullptr);
    ErrorHandler* log = gone->errorHandler;
    logInfoMsg(log, "destroyI2Layer()");
    logInfoMsg(log, "destroy the e-mail manager");
    if (gone->emailManager) email_mgt_destroyEmailMgt(&gone->emailManager);
    logInfoMsg(log, "destroy the user manager");
    if (gone->userManager) user_mgt_destroyUserMgt(&gone->userManager);
    logInfoMsg(log, "destroy the session manager");
    if (gone->sessionManager) destroySessionManager(&gone->sessionManager);
    logInfoMsg(log, "destroy the request handler set");
    if (gone->requestHandlerSet) destroyRequestHandlerSet(&gone->requestHandlerSet);
    logInfoMsg(log, "destroy the error handler");
    // The error handler goes last because every message above is logged through it; "log" must not
    // be used after this.
    if (gone->errorHandler) destroyErrorHandler(&gone->errorHandler);
    delete gone;
    *layer = nullptr;
    return 0;
}

ErrorHandler* getI2ErrorHandler(I2Layer* layer) { return layer ? layer->errorHandler : nullptr; }
SessionManager* getI2SessionManager(I2Layer* layer) { return layer ? layer->sessionManager : nullptr; }
RequestHandlerSet* getI2RequestHandlerSet(I2Layer* layer) { return layer ? layer->requestHandlerSet : nullptr; }
UserManager* getI2UserMgt(I2Layer* layer) { return layer ? layer->userManager : nullptr; }
EmailManager* getI2EmailMgt(I2Layer* layer) { return layer ? layer->emailManager : nullptr; }

// These four return null while no layer holds the slot.
UserManager* getUserMgt(void) { return getI2UserMgt(processLayer.load()); }
EmailManager* getEmailMgt(void) { return getI2EmailMgt(processLayer.load()); }
SessionManager* getSessionManager(void) { return getI2SessionManager(processLayer.load()); }
RequestHandlerSet* getRequestHandlerSet(void) { return getI2RequestHandlerSet(processLayer.load()); }

// Needs the layer's user manager to be there already, and is meant to run once per layer, since it
// overwrites the emailManager pointer. The database is only lent to the e-mail manager, which
// destroyI2Layer() therefore removes before the user manager.
EmailManager* createEmailMgt(I2Layer* layer) {
    if (!layer) return nullptr;
    const EmailManagerParams params{"/flash/email.xml", layer->errorHandler, user_mgt_getUserDB(layer->userManager)};
    if (email_mgt_createEmailMgt(&layer->emailManager, &params) != 0) return nullptr;
    return layer->emailManager;
}

}  // extern "C"
