// The process-wide advisory lock on the process lock file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/fixed_paths.h"
#include "tidecore/result_codes.h"
#include "tidecore/sync.h"

namespace {

// Opens the lock file without following a symbolic link planted in its
// place, and refuses anything but a regular file (a FIFO there would block
// the open). An existing file is opened as it is (in a sticky /tmp a file of
// another user may not be opened with O_CREAT); a missing one is created.
int openLockFile(const std::string& path) {
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd;
    for (;;) {
        fd = ::open(path.c_str(), kFlags);
        if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
        if (fd >= 0 || (errno != EINTR && errno != EEXIST)) break;
    }
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

extern "C" {

uint32_t syncByLock(int* lock) {
    if (lock == nullptr) return I2_RC_INVALID_PARAMETER;
    const int fd = openLockFile(platform::fixedPath("process_lock"));
    if (fd < 0) return I2_RC_FILE_IS_NOT_FOUND;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return I2_RC_OPERATION_FAILED;
    }
    *lock = fd;
    return I2_RC_NO_ERROR;
}

uint32_t syncByUnLock(int* lock) {
    if (lock == nullptr || *lock < 0) return I2_RC_INVALID_PARAMETER;
    const int fd = *lock;
    *lock = -1;
    const int rc = ::flock(fd, LOCK_UN);
    const int error = errno;
    ::close(fd);
    if (rc != 0) {
        errno = error;
        return I2_RC_OPERATION_FAILED;
    }
    return I2_RC_NO_ERROR;
}

}  // extern "C"
