/*
 * Spawns a program on two pipes and turns its output into lines. After the constructor has
 * connected the pipes, writeLine feeds the input, while readLine collects chunks in buffered_ and
 * cuts off one line per call; waitForLine and ask build on it. wait reaps the child once and keeps
 * its status, and reaped_ stops signal and the destructor from using a pid that the system may
 * have given to another process.
 */
#include "testing/interactive_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/files/fd_io.h"

extern char** environ;

namespace testing_support {

constexpr int kLineBoundMs = 10000;

InteractiveChild::InteractiveChild(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::vector<std::pair<std::string, std::string>>& environment) {
    int in[2], out[2];
    // Close-on-exec keeps the parent's ends out of the child; if the child held the write end of
    // its own input, it would never see that input end.
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]), ::close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    // The child's ends close here when the constructor returns. A write end kept open in the
    // parent would hide the end of the output from readLine.
    platform::UniqueFd childIn(in[0]), childOut(out[1]);
    input_ = platform::UniqueFd(in[1]);
    output_ = platform::UniqueFd(out[0]);

    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        // The equals sign makes the whole name match: PATH replaces PATH=/bin but leaves PATHS=/x
        // alone.
        for (const auto& [k, v] : environment) replaced |= entry.rfind(k + "=", 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [k, v] : environment) env.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so descriptors 0, 1 and 2 survive the exec.
    posix_spawn_file_actions_adddup2(&actions, childIn.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, childOut.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, childOut.get(), 2);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
}

InteractiveChild::~InteractiveChild() {
    if (!reaped_) {
        ::kill(pid_, SIGTERM);
        wait();
    }
}

void InteractiveChild::writeLine(const std::string& line) { platform::writeAll(input_.get(), line + "\n"); }

std::optional<std::string> InteractiveChild::readLine() {
    for (;;) {
        // One read may bring several lines, so the buffer is searched before polling: once "a" and
        // "b" have arrived together, the second call returns "b" without a read.
        if (auto nl = buffered_.find('\n'); nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        pollfd p{output_.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, kLineBoundMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char chunk[4096];
        const ssize_t got = ::read(output_.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        buffered_.append(chunk, static_cast<size_t>(got));
    }
}

bool InteractiveChild::waitForLine(const std::string& text) {
    while (auto line = readLine())
        if (line->find(text) != std::string::npos) return true;
    return false;
}

std::optional<std::string> InteractiveChild::ask(const std::string& line) {
    writeLine(line);
    return readLine();
}

void InteractiveChild::signal(int number) {
    if (!reaped_) ::kill(pid_, number);
}

int InteractiveChild::wait() {
    if (!reaped_) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // An exit with 3 gives 3; an end by SIGTERM, which is 15, gives 143.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        reaped_ = true;
    }
    return status_;
}

}  // namespace testing_support
