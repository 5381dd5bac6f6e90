// Making and ending the background-activity scheduler object.
#include <cerrno>
#include <new>

#include "storage/services/bga_scheduler_object.h"
#include "tidecore/result_codes.h"

namespace {
constexpr size_t kLoggerParameter = 3;
}

extern "C" {

uint32_t bgas_createBGAScheduler(BgaScheduler** scheduler, void* const* parameters) {
    if (!scheduler || !parameters) return I2_RC_PROGRAM_ERROR;
    auto* made = new (std::nothrow) BgaScheduler;
    if (!made) return I2_RC_OUT_OF_MEMORY;
    made->logger = static_cast<ErrorHandler*>(parameters[kLoggerParameter]);
    if (int err = pthread_mutex_init(&made->mutex, nullptr)) {
        errno = err;
        logSysErrMsg(made->logger, "createBGAScheduler(), pthread_mutex_init() failed");
        delete made;
        return I2_RC_OPERATION_FAILED;
    }
    *scheduler = made;
    return I2_RC_NO_ERROR;
}

uint32_t bgas_destroyBGAScheduler(BgaScheduler** scheduler) {
    if (!scheduler || !*scheduler) return I2_RC_PROGRAM_ERROR;
    BgaScheduler* s = *scheduler;
    logInfoMsg(s->logger, "destroyBGAScheduler()...");
    *scheduler = nullptr;
    if (int err = pthread_mutex_destroy(&s->mutex)) {
        errno = err;
        logSysErrMsg(s->logger, "destroyBGAScheduler(), pthread_mutex_destroy() failed");
    }
    delete s;
    return I2_RC_NO_ERROR;
}

uint32_t bgas_saveBGASchedules(BgaScheduler*) { return I2_RC_NOT_IMPLEMENTED; }

uint32_t bgas_restoreBGASchedules(BgaScheduler*) { return I2_RC_NOT_IMPLEMENTED; }

}  // extern "C"
