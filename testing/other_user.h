// A process of another local user that serves a message port name, the way
// an impostor could take a name before the real service starts. Needs root
// (to change user); tests skip without it.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

// The user the impostor runs as: "nobody".
inline constexpr uid_t kOtherUser = 65534;

class PortSquatter {
public:
    // Forks a process that becomes kOtherUser and serves NAME, answering every
    // request with REPLY; returns once it serves the name (or has failed).
    // Fork it before the test starts threads.
    PortSquatter(const std::string& name, const std::string& reply);
    ~PortSquatter();  // ends and reaps it
    PortSquatter(const PortSquatter&) = delete;
    PortSquatter& operator=(const PortSquatter&) = delete;

    bool serving() const { return serving_; }
    pid_t pid() const { return pid_; }

    // Empty when this process may run another user's process, else why not.
    static std::string unavailable();

private:
    pid_t pid_ = -1;
    bool serving_ = false;
};

}  // namespace testing_support
