#include "apps/bgpmain/bgp_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace bgpmain {

void startLog(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::path(path).parent_path(), ec)) return;
    // Owner-only, and never through a symbolic link someone put there.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (ok) setLogPath(path.c_str());
}

}  // namespace bgpmain
