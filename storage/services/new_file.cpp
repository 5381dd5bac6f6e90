/*
 * Writes the text to a temporary file in the target's folder and gives it the final name with
 * link(), which, unlike rename(), fails when the name is taken.
 */
#include "storage/services/new_file.h"

#include "platform/files/fd_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tidecore::services {

bool writeNewFile(const std::string& path, std::string_view text, bool* shortWrite, std::optional<unsigned> mode) {
    if (shortWrite) *shortWrite = false;
    const size_t slash = path.rfind('/');
    // "/a/b.xml" gives "/a/.new.b.xml.XXXXXX"; the same folder is needed because link() cannot
    // cross file systems.
    std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".new." +
                       (slash == std::string::npos ? path : path.substr(slash + 1)) + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t bits = mode ? static_cast<mode_t>(*mode) : 0666 & ~mask;
    bool ok = platform::writeAll(fd, text) && ::fchmod(fd, bits) == 0 && ::fsync(fd) == 0;
    int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok && shortWrite) *shortWrite = true;
    if (ok && ::link(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    ::unlink(temp.c_str());
    // unlink() may have changed errno, and callers look for EEXIST in it.
    errno = err;
    return ok;
}

}  // namespace tidecore::services
