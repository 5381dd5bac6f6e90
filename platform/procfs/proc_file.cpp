#include "platform/procfs/proc_file.h"

#include "platform/files/fd_io.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::optional<std::string> readProcFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    bool read = readToEnd(fd, text);
    ::close(fd);
    if (!read) return std::nullopt;
    return text;
}

}  // namespace platform
