// One instance of a program for each bundle and group folder: an exclusive
// lock on a file of the group folder, held for as long as the program runs.
// A second start from the same bundle finds it held and leaves the work to
// the first one.
#pragma once

#include "platform/files/unique_fd.h"

#include <string>

namespace platform {

class InstanceLock {
public:
    // Tries the lock of the file NAME ("quillon.lock", ...) in the group
    // folder GROUP (which ends in "/"; made when missing). A GROUP that is
    // not an absolute path takes no lock and says so in failure().
    InstanceLock(const std::string& group, const std::string& name);

    // True when another process holds it: this one is a second instance.
    bool heldElsewhere() const { return heldElsewhere_; }
    // Why the lock could not be had at all ("" when it could, or another
    // instance holds it); this instance then runs without it.
    const std::string& failure() const { return failure_; }

private:
    UniqueFd fd_;
    bool heldElsewhere_ = false;
    std::string failure_;
};

}  // namespace platform
