// The debug trace: lines appended to a file that someone made on purpose.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/files/fd_io.h"
#include "platform/fixed_paths.h"
#include "storage/api/storage_client_state.h"
#include "storage/transport/time_stamp.h"
#include "storage/transport/transport_clock.h"

namespace tidecore {

void pi2_logInfoMsg(const char* format, ...) {
    if (!format) return;
    const int saved = errno;
    // Never created, never followed through a link (the file lies in a
    // folder every user may write to), never anything but a regular file.
    const std::string path = platform::fixedPath("i2_debug_trace");
    int fd = platform::openResumed(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errno = saved;
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char message[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
        const std::string line = "(" + localTimeStamp(transportClock()) + ") " + message + "\r\n";
        platform::writeAll(fd, line);  // appended whole: lines of threads never interleave
    }
    ::close(fd);
    errno = saved;
}

}  // namespace tidecore
