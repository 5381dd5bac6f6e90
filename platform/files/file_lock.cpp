#include "platform/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool lockFile(int fd, int mode) {
    for (;;) {
        if (::flock(fd, mode) == 0) return true;
        if (errno != EINTR) return false;
    }
}

bool unlockFile(int fd) { return ::flock(fd, LOCK_UN) == 0; }

int openLockFile(const std::string& path, unsigned mode, Links links) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == Links::Refuse ? O_NOFOLLOW : 0);
    int fd;
    for (;;) {
        fd = openResumed(path, flags);
        if (fd < 0 && errno == ENOENT) fd = openResumed(path, flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0 || errno != EEXIST) break;  // made by another meanwhile: open that one
    }
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = ::fstat(fd, &st) != 0 ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace platform
