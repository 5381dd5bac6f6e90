// The running processes with the executable path each was started with.
//
// Reads /proc: for every process whose command line can be read, the first
// argument (argv[0]) as the process was started, up to its first zero byte.
// Kernel threads, zombies and processes whose command line is hidden have no
// readable arguments and are left out.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProcessInfo {
    pid_t pid;
    std::string executable;  // argv[0] as started
};

// All processes with readable arguments, in pid order; none when /proc
// cannot be listed.
std::optional<std::vector<ProcessInfo>> runningProcesses();

// PID's argv[0] as runningProcesses() would list it; nothing when the
// process has ended, is a zombie or kernel thread, or hides its arguments.
std::optional<std::string> processExecutable(pid_t pid);

// The ids of all processes, zombies and kernel threads included, in pid
// order; none when /proc cannot be listed.
std::optional<std::vector<pid_t>> processIds();

// PID's arguments joined by single blanks, empty ones left out (so a program
// that rewrote its title reads as it shows itself); nothing when
// processExecutable(PID) gives nothing.
std::optional<std::string> processCommandLine(pid_t pid);

struct ProcessStatus {
    char state;     // 'R', 'S', 'D', 'Z' (zombie), 'X' (dead), ...
    pid_t parent;
    pid_t session = 0;  // the pid of its session's leader
    std::string name;   // the kernel's name for it (at most 15 characters of the program's file name)

    // Ended, but not yet reaped by its parent.
    bool ended() const { return state == 'Z' || state == 'X'; }
};

// PID's state, parent, session and name from /proc/PID/stat; nothing when it has ended.
std::optional<ProcessStatus> processStatus(pid_t pid);

// True when the process PID has ended or is a zombie (left to be reaped).
bool processGone(pid_t pid);

// The user PID runs for (its real user id, from /proc/PID/status); nothing
// when it has ended.
std::optional<uid_t> processOwner(pid_t pid);

// The program file PID runs (the kernel's link /proc/PID/exe, with the
// " (deleted)" that marks a file replaced since taken off); nothing when it
// has ended or may not be looked at (another user's process).
std::optional<std::string> processImage(pid_t pid);

}  // namespace platform
