#include "platform/files/fd_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool readToEnd(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

std::optional<std::string> readWholeFile(const std::string& path, Links links) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0));
    if (fd < 0) return std::nullopt;
    std::string text;
    bool read = readToEnd(fd, text);
    int err = errno;
    ::close(fd);
    if (!read) {
        errno = err;
        return std::nullopt;
    }
    return text;
}

bool writeAll(int fd, std::string_view text, size_t* written) {
    size_t done = 0;
    auto finish = [&](bool ok) {
        if (written) *written = done;
        return ok;
    };
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return finish(false);
        if (n == 0) {  // nothing taken and no error: it would never end
            errno = EIO;
            return finish(false);
        }
        done += static_cast<size_t>(n);
    }
    return finish(true);
}

int openResumed(const std::string& path, int flags, unsigned mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace platform
