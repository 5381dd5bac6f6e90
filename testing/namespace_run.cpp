#include "testing/namespace_run.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace testing_support {

bool canMakeNamespaces() {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) _exit(unshare(CLONE_NEWNET | CLONE_NEWPID | CLONE_NEWNS) == 0 ? 0 : 1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

platform::ChildResult runSelfInNamespaces(const std::string& mark, const std::vector<std::string>& arguments) {
    std::error_code ec;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    platform::ChildSpec spec;
    spec.program = "/usr/bin/unshare";
    // The shell stays pid 1 (a command after the program keeps it from
    // exec'ing it) and marks only the run inside.
    spec.arguments = {"--net", "--pid", "--fork", "--mount-proc", "/bin/sh", "-c",
                      mark + "=1 \"$0\" \"$@\"; exit $?", self};
    spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
    spec.mergeStandardError = true;
    return platform::runChild(spec);
}

}  // namespace testing_support
