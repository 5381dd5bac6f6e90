// Child processes, started from argument lists and never through a shell.
//
// Every child starts with posix_spawn; its standard descriptors are the pipes
// or /dev/null set up here, and every other descriptor of the parent is closed
// in it. The signal mask and dispositions are reset to their defaults.
//
//   platform::ChildSpec spec;
//   spec.program = platform::fixedPath("zip");
//   spec.arguments = {"-j", archive, file};
//   platform::ChildResult r = platform::runChild(spec);
//   if (!r.succeeded()) log(r.describe());
#pragma once

#include "platform/time/clock.h"

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The output a child may write before runChild ends it, unless its spec says otherwise.
inline constexpr std::size_t kDefaultOutputLimit = 64u << 20;

struct ChildSpec {
    std::string program;                 // path of the executable (argv[0] is this path)
    std::vector<std::string> arguments;  // argv[1...]
    std::string standardInput;           // bytes written to the child's standard input, then closed
    bool mergeStandardError = false;     // standard error goes into standardOutput
    // After this long the child and everything in its process group are killed
    // (SIGKILL) and the result says timedOut. Unset: no limit.
    std::optional<std::chrono::milliseconds> timeLimit;
    // runChild only: the most bytes of standard output and standard error
    // together that are collected; past it the child and everything in its
    // process group are killed (SIGKILL) and the result says outputOverflowed.
    std::size_t outputLimit = kDefaultOutputLimit;
    std::string workingDirectory;        // empty: the caller's
    // startChild only: the file that takes the child's standard output and
    // standard error, opened for appending (made 0644 when missing); empty: /dev/null.
    std::string outputFile;
};

struct ChildResult {
    bool started = false;           // false: the program could not be started (see error)
    int exitStatus = -1;            // the exit code when the child exited normally
    int terminatingSignal = 0;      // the signal that ended the child, 0 if none
    bool timedOut = false;          // killed because the time limit passed
    bool outputOverflowed = false;  // killed because it wrote more than the output limit
    std::string standardOutput;     // everything the child wrote, read to its end (or to the output limit)
    std::string standardError;      // (empty when mergeStandardError)
    std::string error;              // why it did not start, or what went wrong while running

    // Started, exited on its own with status 0.
    bool succeeded() const {
        return started && !timedOut && !outputOverflowed && terminatingSignal == 0 && exitStatus == 0;
    }
    // One line for logs: "exit status 2", "killed by signal 9", "timed out",
    // "output over the limit", "cannot start ...".
    std::string describe() const;
};

// Runs the child to its end: writes standardInput, reads standard output and
// standard error to their ends (poll, no deadlock however much either side
// writes) or until they hold outputLimit bytes, then waits for it. The child runs in a process group of its own, so
// a time-out also ends what it started. The time limit is measured on CLOCK.
ChildResult runChild(const ChildSpec& spec, Clock& clock = systemClock());

// Starts the child and does not wait for it: its standard input is /dev/null,
// its output and error go to outputFile or /dev/null (standardInput and
// timeLimit are ignored). It is reaped in the
// background when it ends, so it never stays a zombie; do not wait for it
// yourself. Returns its process id, or nothing with *error set. ON_END, when
// given, gets the child's exit status or signal on the thread that reaped it.
std::optional<pid_t> startChild(const ChildSpec& spec, std::string* error = nullptr,
                                std::function<void(const ChildResult&)> onEnd = {});

}  // namespace platform
