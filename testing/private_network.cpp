#include "testing/private_network.h"

#include <sched.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace testing_support {
namespace {

// Runs /usr/bin/ip with ARGS, quietly; true when it exits 0.
bool runIp(std::vector<const char*> args) {
    args.insert(args.begin(), "ip");
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) { dup2(devnull, 1); dup2(devnull, 2); }
        execv("/usr/bin/ip", const_cast<char* const*>(args.data()));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string enterPrivateNetwork() {
    if (unshare(CLONE_NEWNET) != 0)
        return std::string("cannot make a private network namespace: ") + std::strerror(errno);
    if (!runIp({"link", "set", "lo", "up"})) return "cannot bring lo up in the private namespace";
    if (!runIp({"route", "add", "224.0.0.0/4", "dev", "lo"}))
        return "cannot add the multicast route on lo";
    return {};
}

}  // namespace testing_support
