/*
 * Opens a process descriptor, which poll reports as readable once the process ends; this also
 * works for a process that is no child of the caller, and reaps nothing.
 */
#include "testing/process_wait.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {

void waitForExit(pid_t pid, std::optional<std::chrono::milliseconds> limit) {
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return;  // already gone
    pollfd p{fd, POLLIN, 0};
    const int timeout = limit ? static_cast<int>(limit->count()) : -1;
    while (::poll(&p, 1, timeout) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

}  // namespace testing_support
