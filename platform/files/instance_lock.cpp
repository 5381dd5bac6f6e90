#include "platform/files/instance_lock.h"

#include "platform/errno_text.h"
#include "platform/files/file_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace platform {

InstanceLock::InstanceLock(const std::string& group, const std::string& name) {
    if (group.empty() || group.front() != '/') {
        failure_ = "no group folder";
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(group, ignored);
    const std::string path = group + name;
    fd_ = UniqueFd(openLockFile(path, 0600));
    if (!fd_) {
        failure_ = errnoText(path);
        return;
    }
    if (lockFile(fd_.get(), LOCK_EX | LOCK_NB)) return;
    if (errno == EWOULDBLOCK)
        heldElsewhere_ = true;
    else
        failure_ = errnoText(path);
    fd_.reset();
}

}  // namespace platform
