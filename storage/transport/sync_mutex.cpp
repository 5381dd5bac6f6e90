#include <pthread.h>

#include <cerrno>
#include <new>

#include "tidecore/result_codes.h"
#include "tidecore/sync.h"

struct SyncMutex {
    pthread_mutex_t mutex;
    pthread_mutexattr_t attributes;
};

namespace {

// 0 stays 0; a pthread error number is kept in errno and reads as 0x105.
uint32_t fromPthread(int error) {
    if (error == 0) return I2_RC_NO_ERROR;
    errno = error;
    return I2_RC_OPERATION_FAILED;
}

}  // namespace

extern "C" {

uint32_t sync_createMutex(SyncMutex** mutex) {
    if (mutex == nullptr) return I2_RC_INVALID_PARAMETER;
    auto* m = new (std::nothrow) SyncMutex;
    if (m == nullptr) return I2_RC_OUT_OF_MEMORY;
    int error = pthread_mutexattr_init(&m->attributes);
    if (error == 0) {
        // Error checking comes with recursion: releasing a mutex the caller
        // does not hold fails instead of corrupting it.
        error = pthread_mutexattr_settype(&m->attributes, PTHREAD_MUTEX_RECURSIVE);
        if (error == 0) error = pthread_mutex_init(&m->mutex, &m->attributes);
        if (error != 0) pthread_mutexattr_destroy(&m->attributes);
    }
    if (error != 0) {
        delete m;
        return fromPthread(error);
    }
    *mutex = m;
    return I2_RC_NO_ERROR;
}

uint32_t sync_destroyMutex(SyncMutex** mutex) {
    if (mutex == nullptr || *mutex == nullptr) return I2_RC_INVALID_PARAMETER;
    if (uint32_t rc = fromPthread(pthread_mutex_destroy(&(*mutex)->mutex))) return rc;
    pthread_mutexattr_destroy(&(*mutex)->attributes);
    delete *mutex;
    *mutex = nullptr;
    return I2_RC_NO_ERROR;
}

uint32_t sync_acquireMutex(SyncMutex* mutex, uint32_t /*milliseconds*/) {
    if (mutex == nullptr) return I2_RC_INVALID_PARAMETER;
    return fromPthread(pthread_mutex_lock(&mutex->mutex));
}

uint32_t sync_releaseMutex(SyncMutex* mutex) {
    if (mutex == nullptr) return I2_RC_INVALID_PARAMETER;
    return fromPthread(pthread_mutex_unlock(&mutex->mutex));
}

}  // extern "C"
