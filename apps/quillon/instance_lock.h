// One Quillon for each bundle and group folder: an exclusive lock on the
// group folder's "quillon.lock", held for as long as the program runs. A
// second start from the same bundle finds it held, opens the first one's
// page and exits, and so never takes over the first one's servers.
#pragma once

#include "platform/files/unique_fd.h"

#include <string>

namespace quillon {

class InstanceLock {
public:
    // Tries the lock of the group folder GROUP (which ends in "/").
    explicit InstanceLock(const std::string& group);

    // True when another process holds it: this one is a second instance.
    bool heldElsewhere() const { return heldElsewhere_; }
    // Why the lock could not be had at all ("" when it could, or another
    // instance holds it); this instance then runs without it.
    const std::string& failure() const { return failure_; }

    static std::string lockPath(const std::string& group) { return group + "quillon.lock"; }

private:
    platform::UniqueFd fd_;
    bool heldElsewhere_ = false;
    std::string failure_;
};

}  // namespace quillon
