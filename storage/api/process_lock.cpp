// The process-wide advisory lock on the process lock file.
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_lock.h"
#include "platform/fixed_paths.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/result_codes.h"
#include "tidecore/sync.h"

extern "C" {

uint32_t syncByLock(int* lock) {
    return tidecore::cBoundary([&]() -> uint32_t {
        if (lock == nullptr) return I2_RC_INVALID_PARAMETER;
        // Not following a symbolic link planted in its place, and only a regular
        // file (an existing one is opened as it is: in a sticky /tmp a file of
        // another user may not be opened with O_CREAT).
        const int fd = platform::openLockFile(platform::fixedPath("process_lock"), 0644);
        if (fd < 0) return I2_RC_FILE_IS_NOT_FOUND;
        if (!platform::lockFile(fd, LOCK_EX)) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return I2_RC_OPERATION_FAILED;
        }
        *lock = fd;
        return I2_RC_NO_ERROR;
    });
}

uint32_t syncByUnLock(int* lock) {
    if (lock == nullptr || *lock < 0) return I2_RC_INVALID_PARAMETER;
    const int fd = *lock;
    *lock = -1;
    const bool unlocked = platform::unlockFile(fd);
    const int error = errno;
    ::close(fd);
    if (!unlocked) {
        errno = error;
        return I2_RC_OPERATION_FAILED;
    }
    return I2_RC_NO_ERROR;
}

}  // extern "C"
