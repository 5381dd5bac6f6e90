/*
 * Tries an exclusive lock without waiting, so construction ends with the lock held in fd_,
 * heldElsewhere_ set, or failure_ filled.
 */
#include "apps/quillon/instance_lock.h"

#include "apps/quillon/config_setting.h"
#include "platform/errno_text.h"
#include "platform/files/file_lock.h"

#include <sys/file.h>

#include <cerrno>

namespace quillon {

InstanceLock::InstanceLock(const std::string& group) {
    ConfigSetting::createFolders(group);
    const std::string path = lockPath(group);
    fd_ = platform::UniqueFd(platform::openLockFile(path, 0600));
    if (!fd_) {
        failure_ = platform::errnoText(path);
        return;
    }
    if (platform::lockFile(fd_.get(), LOCK_EX | LOCK_NB)) return;
    // errno is read before fd_.reset(), since closing a descriptor can overwrite it.
    if (errno == EWOULDBLOCK)
        heldElsewhere_ = true;
    else
        failure_ = platform::errnoText(path);
    fd_.reset();
}

}  // namespace quillon
