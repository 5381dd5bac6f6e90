/*
 * Runs the SLP service agent script as a child process and reads back its request log. The
 * constructor starts Python with the child's standard output on a pipe and returns once the agent
 * has said that it listens, or has failed to. Failures to start are kept in error_, so callers
 * check ready() before use. The destructor kills the child and removes the log, so requests() must
 * be called while the object lives.
 */
#include "testing/slp_agent.h"

#include "testing/file_text.h"
#include "testing/process_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace testing_support {

std::string slpAgentScript() {
    // A variable that is set but empty counts as unset.
    if (const char* path = std::getenv("CORVANE_SLP_SA"); path && *path) return path;
    // The tool lies in shared/tools beside the project (for a work tree,
    // beside the folder of work trees). The project's folder is the one the
    // build names, not this file's __FILE__, which a compiler cache may make
    // relative to the build folder.
    auto project = std::filesystem::path(CORVANE_SOURCE_DIR);
    for (auto dir = project.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        auto candidate = dir / "shared/tools/slp-sa.py";
        if (std::filesystem::exists(candidate)) return candidate.string();
        // The parent of the root is the root itself, so without this check the loop would never
        // end.
        if (dir == dir.root_path()) break;
    }
    // Nothing was found. The path returned does not exist, but it shows where the script was
    // expected.
    return (project.parent_path() / "shared/tools/slp-sa.py").string();
}

SlpAgent::SlpAgent(const std::string& address, const std::vector<std::string>& services,
                   const std::string& attributes, const std::vector<std::string>& options) {
    // The process id and address keep the logs of agents on different addresses apart; two agents
    // on one address would share a file.
    logPath_ = "/tmp/corvane-slp-sa-" + std::to_string(getpid()) + "-" + address + ".log";
    std::filesystem::remove(logPath_);
    std::vector<std::string> args = {"/usr/bin/python3", slpAgentScript(), "--addr", address, "--attrs", attributes,
                                     "--log", logPath_};
    for (const auto& s : services) {
        args.push_back("--service");
        args.push_back(s);
    }
    args.insert(args.end(), options.begin(), options.end());
    // These pointers lead into the strings of args, so args must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the child. The copy that dup2 makes as its
    // standard output does not inherit the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        error_ = "cannot make a pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        // Keeps the destructor from signalling a process that was never started.
        pid_ = -1;
        ::close(out[0]);
        error_ = "cannot start " + args[1];
        return;
    }
    // It prints one line once its sockets are bound.
    std::string said;
    pollfd p{out[0], POLLIN, 0};
    // Ends at the first full line, at end of file when the child exits early, or after ten seconds
    // without output. End of file is seen only because the parent closed its own write end above.
    while (said.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
        char buf[256];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        said.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (said.find("listening") == std::string::npos) error_ = "slp-sa.py did not start on " + address;
}

SlpAgent::~SlpAgent() {
    // kill with -1 would signal every process the user may signal. waitpid then reaps the child,
    // so it can't write to the log any more when that is removed.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(logPath_);
}

std::vector<std::string> SlpAgent::requests() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile(logPath_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace testing_support
