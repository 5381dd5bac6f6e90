#include "apps/quillon/tests/isolated_run.h"

#include "testing/private_network.h"

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace quillon_test {
namespace {

constexpr const char* kInsideMark = "QUILLON_TEST_ISOLATED";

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
    std::string self(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    self.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    // The shell stays pid 1 (a command after the test keeps it from exec'ing it).
    std::vector<const char*> argv = {"unshare", "--net", "--pid", "--fork", "--mount-proc", "/bin/sh", "-c",
                                     "\"$0\" \"$@\"; exit $?", self.c_str(), filter.c_str(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kInsideMark) + "=1");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/usr/bin/unshare", nullptr, nullptr, const_cast<char* const*>(argv.data()),
                    envp.data()) != 0) {
        result.status = -1;
        return result;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace quillon_test
