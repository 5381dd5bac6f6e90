#include "apps/quillon/tests/isolated_run.h"

#include "platform/process/child_process.h"
#include "testing/private_network.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace quillon_test {
namespace {

// Whether this process may make the namespaces, tried in a throw-away child.
bool canMakeNamespaces() {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) _exit(unshare(CLONE_NEWNET | CLONE_NEWPID | CLONE_NEWNS) == 0 ? 0 : 1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

const char* const kInsideMark = "QUILLON_TEST_ISOLATED";

Isolation isolate() {
    Isolation result;
    if (std::getenv(kInsideMark)) {
        result.inside = true;
        result.skip = testing_support::enterPrivateNetwork();
        return result;
    }
    if (!canMakeNamespaces()) {
        result.skip = "cannot make private network and pid namespaces (needs root)";
        return result;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::error_code ec;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    platform::ChildSpec spec;
    spec.program = "/usr/bin/unshare";
    // The shell stays pid 1 (a command after the test keeps it from exec'ing
    // it) and marks only the run inside: this process and the tests it runs
    // next stay outside.
    spec.arguments = {"--net", "--pid", "--fork", "--mount-proc", "/bin/sh", "-c",
                      std::string(kInsideMark) + "=1 \"$0\" \"$@\"; exit $?", self,
                      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()};
    spec.mergeStandardError = true;
    platform::ChildResult run = platform::runChild(spec);
    std::cout << run.standardOutput << std::flush;
    result.status = run.succeeded() ? 0 : (run.exitStatus != 0 ? run.exitStatus : -1);
    return result;
}

}  // namespace quillon_test
