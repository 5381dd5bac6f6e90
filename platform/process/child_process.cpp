/*
 * Starts child processes in two ways, both through SpawnSetup, which gives the child a clean
 * signal state and only descriptors 0 to 2. runChild blocks: it feeds the input and collects the
 * output in one poll loop, kills the child when the time or output limit is passed, and then reaps
 * it. startChild returns at once with the pid and leaves the reaping to a detached thread, which
 * reports the end through a callback. Both get the final status from waitFor, and each child must
 * be waited for exactly once.
 */
#include "platform/process/child_process.h"

#include "platform/errno_text.h"
#include "platform/files/unique_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

extern char** environ;

namespace platform {
namespace {

struct Pipe {
    UniqueFd read, write;
};

// Both ends are close-on-exec, so a child started meanwhile by another thread does not inherit
// them and hold the pipe open.
bool makePipe(Pipe& p, std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = errnoText("pipe", errno);
        return false;
    }
    p.read = UniqueFd(fds[0]);
    p.write = UniqueFd(fds[1]);
    return true;
}

// posix_spawn attributes and file actions that clean up after themselves.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&attr_);
        posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Caught signals fall back to their defaults in a new program, but blocked and ignored ones
    // carry over; both are reset here so the child does not depend on the parent's state.
    void defaults(bool ownProcessGroup) {
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        // These two cannot have their handling changed, so they are left out of the set.
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &all);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (ownProcessGroup) {
            flags |= POSIX_SPAWN_SETPGROUP;
            // Group 0 means a new group whose id is the child's pid; the kill in runChild relies
            // on that.
            posix_spawnattr_setpgroup(&attr_, 0);
        }
        // Without its flag, each attribute set above would be ignored.
        posix_spawnattr_setflags(&attr_, flags);
    }
    void dupTo(int fd, int target) { posix_spawn_file_actions_adddup2(&actions_, fd, target); }
    void openTo(int target, const char* path, int flags, mode_t mode = 0) {
        posix_spawn_file_actions_addopen(&actions_, target, path, flags, mode);
    }
    // Call it last. The actions run in the order they were added, so files opened earlier resolve
    // against the parent's directory, and the pipe ends are duplicated before everything from 3 up
    // is closed.
    void finish(const std::string& workingDirectory) {
        if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions_, workingDirectory.c_str());
        // Whatever else the parent holds open, with or without close-on-exec,
        // stays out of the child.
        posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    }

    // Returns 0 or an error number; errno is not the channel here. The program is taken as a path,
    // with no PATH search, and is also argv[0]. The argument pointers refer to strings in the spec
    // and are needed only during the call.
    int spawn(pid_t* pid, const ChildSpec& spec) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(spec.program.c_str()));
        for (const std::string& a : spec.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        return ::posix_spawn(pid, spec.program.c_str(), &actions_, &attr_, argv.data(), environ);
    }

private:
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

// Keeps SIGPIPE from ending the process while this thread writes to a child
// that may have closed its input: blocked here, and a pending one consumed.
class SigpipeGuard {
public:
    SigpipeGuard() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    // The pending signal has to be taken before the old mask returns, since unblocking would
    // deliver it. The zero timeout makes this a poll that ends when none is left.
    ~SigpipeGuard() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        timespec zero{0, 0};
        while (sigtimedwait(&set, nullptr, &zero) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t old_;
};

// Reaps the child and fills in either the exit status or the signal. An interrupted wait is
// repeated; on another failure only the error text is set.
void waitFor(pid_t pid, ChildResult& result) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.error = errnoText("waitpid", errno);
            return;
        }
    }
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.terminatingSignal = WTERMSIG(status);
}

// The longest single wait while a time limit runs, so that the caller's clock is read again
// regularly: with 120 ms left, quiet waits last about 50, 50 and 20 ms.
constexpr auto kPollSlice = std::chrono::milliseconds(50);

}  // namespace

// The order matters: a child stopped for a limit normally also shows SIGKILL as its signal, so the
// limit is named first.
std::string ChildResult::describe() const {
    if (!started) return "cannot start: " + error;
    if (timedOut) return "timed out";
    if (outputOverflowed) return "output over the limit";
    if (terminatingSignal != 0) return "killed by signal " + std::to_string(terminatingSignal);
    return "exit status " + std::to_string(exitStatus);
}

ChildResult runChild(const ChildSpec& spec, Clock& clock) {
    ChildResult result;
    Pipe in, out, err;
    if (!makePipe(in, result.error) || !makePipe(out, result.error) ||
        (!spec.mergeStandardError && !makePipe(err, result.error)))
        return result;

    pid_t pid = -1;
    {
        SpawnSetup setup;
        setup.defaults(/*ownProcessGroup=*/true);
        setup.dupTo(in.read.get(), 0);
        setup.dupTo(out.write.get(), 1);
        setup.dupTo(spec.mergeStandardError ? out.write.get() : err.write.get(), 2);
        setup.finish(spec.workingDirectory);
        if (int rc = setup.spawn(&pid, spec); rc != 0) {
            result.error = errnoText(spec.program.c_str(), rc);
            return result;
        }
    }
    result.started = true;
    // The parent must drop its copies of the child's ends; while it held a write end, the output
    // pipes would never report end of file.
    in.read.reset();
    out.write.reset();
    err.write.reset();
    // Closing at once gives the child end of file on its first read.
    if (spec.standardInput.empty()) in.write.reset();
    // A blocking write of a large input could wait for a child that is itself waiting for its
    // output to be read.
    if (in.write) ::fcntl(in.write.get(), F_SETFL, O_NONBLOCK);

    // A descriptor that turns readable when the child ends, so the time limit
    // also covers a child that closed its outputs but goes on running.
    UniqueFd exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!spec.timeLimit) exited.reset();

    SigpipeGuard sigpipe;
    const auto deadline = spec.timeLimit ? std::optional(clock.now() + *spec.timeLimit) : std::nullopt;
    size_t written = 0, collected = 0;
    char buffer[65536];
    // Ends when the input is closed, the outputs have reached end of file and, under a time limit,
    // the child has exited.
    while (in.write || out.read || err.read || exited) {
        pollfd fds[4];
        // Maps each poll slot back to its descriptor, because closed ones are skipped and the
        // slots shift. Four slots match the four watch calls below.
        UniqueFd* owners[4];
        nfds_t n = 0;
        auto watch = [&](UniqueFd& fd, short events) {
            if (!fd) return;
            fds[n] = pollfd{fd.get(), events, 0};
            owners[n++] = &fd;
        };
        watch(in.write, POLLOUT);
        watch(out.read, POLLIN);
        watch(err.read, POLLIN);
        watch(exited, POLLIN);

        int sliceMs = -1;
        if (deadline) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - clock.now());
            // The remainder is cut to whole milliseconds, so less than one counts as expired.
            if (left.count() <= 0) {
                result.timedOut = true;
                break;
            }
            sliceMs = static_cast<int>(std::min(left, std::chrono::milliseconds(kPollSlice)).count());
        }
        int ready = ::poll(fds, n, sliceMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            result.error = errnoText("poll", errno);
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            UniqueFd& fd = *owners[i];
            // The exit only ends this watch; output still in the pipes is read until end of file.
            if (&fd == &exited) {
                fd.reset();
            } else if (&fd == &in.write) {
                ssize_t w = ::write(fd.get(), spec.standardInput.data() + written, spec.standardInput.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                // Closing after the last byte signals the end of the input. A real error, such as
                // a child that closed its input, ends the writing but not the run.
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == spec.standardInput.size()) fd.reset();
            } else {
                ssize_t r = ::read(fd.get(), buffer, sizeof buffer);
                if (r > 0) {
                    // Both outputs share one limit. With a limit of 100 and 90 collected, a read
                    // of 30 keeps 10 and sets the overflow flag; output of exactly 100 is no
                    // overflow.
                    const size_t room = spec.outputLimit - collected;
                    const size_t taken = std::min(room, static_cast<size_t>(r));
                    (&fd == &out.read ? result.standardOutput : result.standardError).append(buffer, taken);
                    collected += taken;
                    if (taken < static_cast<size_t>(r)) result.outputOverflowed = true;
                } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                    fd.reset();
                }
            }
        }
        if (result.outputOverflowed) break;
    }
    // The negative pid reaches the whole group, including descendants still in it; the second kill
    // covers a child that left it. The child is not yet reaped, so its pid cannot have been
    // reused.
    if (result.timedOut || result.outputOverflowed) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    // Closed before the wait, so a child still writing gets an error instead of blocking on a full
    // pipe.
    in.write.reset();
    out.read.reset();
    err.read.reset();
    waitFor(pid, result);
    return result;
}

// The child stays in the parent's process group and has no time limit. onEnd runs on the detached
// thread, possibly before this function returns, and is not called when the start fails.
std::optional<pid_t> startChild(const ChildSpec& spec, std::string* error,
                                std::function<void(const ChildResult&)> onEnd) {
    pid_t pid = -1;
    SpawnSetup setup;
    setup.defaults(/*ownProcessGroup=*/false);
    setup.openTo(0, "/dev/null", O_RDONLY);
    if (spec.outputFile.empty()) {
        setup.openTo(1, "/dev/null", O_WRONLY);
        setup.openTo(2, "/dev/null", O_WRONLY);
    } else {
        setup.openTo(1, spec.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        // Sharing one open file keeps both streams in the order they were written.
        setup.dupTo(1, 2);
    }
    setup.finish(spec.workingDirectory);
    if (int rc = setup.spawn(&pid, spec); rc != 0) {
        if (error) *error = errnoText(spec.program.c_str(), rc);
        return std::nullopt;
    }
    // Without this wait an ended child would remain a zombie. The thread owns its copies of the
    // pid and callback, since it outlives this call.
    std::thread([pid, onEnd = std::move(onEnd)] {
        ChildResult result;
        result.started = true;
        waitFor(pid, result);
        if (onEnd) onEnd(result);
    }).detach();
    return pid;
}

}  // namespace platform
