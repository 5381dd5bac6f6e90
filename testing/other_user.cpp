/*
 * Forks a child that changes to the other user, creates the port and reports one byte over a pipe
 * before it serves. The parent blocks on that byte, so serving_ is settled when the constructor
 * returns.
 */
#include "testing/other_user.h"

#include "platform/message_port.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {

std::string PortSquatter::unavailable() {
    return ::geteuid() == 0 ? std::string() : "needs root to run a process as another user";
}

PortSquatter::PortSquatter(const std::string& name, const std::string& reply) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        // The groups go first: once the user ids have left root, the process may no longer change
        // its groups freely.
        if (::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 || ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
            _exit(2);
        auto port = platform::MessagePortServer::create(
            name, [reply](const std::string&, const platform::PeerCredentials&) { return std::optional<std::string>(reply); });
        const char said = port ? 'y' : 'n';
        if (::write(ready[1], &said, 1) != 1 || !port) _exit(3);
        port->run();
        _exit(0);
    }
    ::close(ready[1]);
    // Stays 0 when the child exits without writing: the read then meets the end of the pipe, and
    // serving_ becomes false.
    char said = 0;
    while (pid_ > 0 && ::read(ready[0], &said, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    serving_ = said == 'y';
}

PortSquatter::~PortSquatter() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace testing_support
