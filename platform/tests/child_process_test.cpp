/*
 * Runs real shell scripts and programs as child processes and checks what comes back: how the
 * child ended, which bytes it wrote, and what the time and output limits do. Most tests fill a
 * ChildSpec, often through shell(), pass it to runChild and compare the ChildResult. The two time
 * limit tests also pass a ManualClock of their own. startChild is covered apart, since it hands
 * back a process id and not a result.
 */
#include "platform/process/child_process.h"
#include "testing/process_wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The whole script travels as the one argument after -c, so quotes, redirections and `$$` are read
// by /bin/sh and not by the code under test. Callers adjust the returned spec before running it.
platform::ChildSpec shell(std::string script) {
    platform::ChildSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", std::move(script)};
    return spec;
}

// A child ends in one of two ways, and the two number fields tell them apart: after a normal exit
// signal is 0, after a kill exitStatus is -1.
struct RunCase {
    const char* name;
    platform::ChildSpec spec;
    int exitStatus;
    int signal;
    std::string out;
    std::string err;
};

TEST(ChildProcess, RunsFromArgumentListsAndReportsHowTheChildEnded) {
    platform::ChildSpec args;
    args.program = "/bin/echo";
    args.arguments = {"a b", "$HOME", ";", "`x`"};  // never seen by a shell
    // The shell runs the two echoes one after the other, so with both outputs merged the order
    // "out", "err" is fixed and can be compared as one text.
    platform::ChildSpec merged = shell("echo out; echo err >&2");
    merged.mergeStandardError = true;
    platform::ChildSpec input = shell("tr a-z A-Z");
    // The length is passed because a std::string built from the bare literal would stop at the
    // zero byte: 5 letters, the zero and 5 letters make 11.
    input.standardInput = std::string("hello\0world", 11);
    platform::ChildSpec folder = shell("pwd");
    folder.workingDirectory = "/usr";

    const RunCase cases[] = {
        {"arguments pass untouched", args, 0, 0, "a b $HOME ; `x`\n", ""},
        {"outputs apart", shell("echo out; echo err >&2; exit 3"), 3, 0, "out\n", "err\n"},
        {"outputs merged", merged, 0, 0, "out\nerr\n", ""},
        {"standard input bytes", input, 0, 0, std::string("HELLO\0WORLD", 11), ""},
        {"working folder", folder, 0, 0, "/usr\n", ""},
        {"killed by a signal", shell("kill -TERM $$"), -1, SIGTERM, "", ""},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ChildResult r = platform::runChild(c.spec);
        // A child that was not started has no exit status or output worth comparing, so the test
        // stops here and prints the reason.
        ASSERT_TRUE(r.started) << r.error;
        EXPECT_EQ(r.exitStatus, c.exitStatus);
        EXPECT_EQ(r.terminatingSignal, c.signal);
        EXPECT_EQ(r.standardOutput, c.out);
        EXPECT_EQ(r.standardError, c.err);
        EXPECT_FALSE(r.timedOut);
        // Success means exit status 0: the case with status 3 fails, and so does the one with -1
        // that SIGTERM ended.
        EXPECT_EQ(r.succeeded(), c.exitStatus == 0);
    }
}

// cat writes back while it still reads. If the parent wrote all the input before reading any
// output, both sides would block on full pipes.
TEST(ChildProcess, LargeInputAndOutputBothWaysDoNotDeadlock) {
    platform::ChildSpec spec = shell("cat; head -c 300000 /dev/zero >&2");
    // 3 << 20 is 3,145,728 bytes, far more than a pipe holds by default, so the input can't simply
    // be parked there before reading starts.
    spec.standardInput.assign(3 << 20, 'x');
    platform::ChildResult r = platform::runChild(spec);
    ASSERT_TRUE(r.succeeded()) << r.describe();
    EXPECT_EQ(r.standardOutput, spec.standardInput);
    EXPECT_EQ(r.standardError.size(), 300000u);
}

TEST(ChildProcess, ChildThatClosesItsInputEarlyDoesNotEndTheParent) {
    // The shell closes its standard input without reading it. Writing to a pipe with no reader
    // raises SIGPIPE, which by default ends the writing process, here the test itself.
    platform::ChildSpec spec = shell("exec 0<&-; echo done");
    spec.standardInput.assign(4 << 20, 'x');
    platform::ChildResult r = platform::runChild(spec);
    // Input left unread is no failure: the child exited with 0, and that decides the result.
    EXPECT_TRUE(r.succeeded()) << r.describe();
    EXPECT_EQ(r.standardOutput, "done\n");
}

TEST(ChildProcess, MissingProgramIsNotStarted) {
    platform::ChildSpec spec;
    spec.program = "/no/such/program";
    platform::ChildResult r = platform::runChild(spec);
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.error.find("/no/such/program"), std::string::npos);
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the
    // description starts with these words.
    EXPECT_EQ(r.describe().rfind("cannot start", 0), 0u);
    std::string error;
    // The same spec through the other entry point: the failure shows as an empty optional, with
    // the reason in error.
    EXPECT_FALSE(platform::startChild(spec, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ChildProcess, TimeLimitKillsTheChildAndWhatItStarted) {
    platform::ManualClock clock;
    // Time comes from this clock and moves in steps of one second, so the test needn't sit through
    // the limit in real time.
    clock.setAutoAdvance(1s);
    // The background sleep keeps standard output open after the shell is gone:
    // only killing the whole group ends the read.
    platform::ChildSpec spec = shell("sleep 600 & echo started; sleep 600");
    spec.timeLimit = 5s;
    platform::ChildResult r = platform::runChild(spec, clock);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.terminatingSignal, SIGKILL);
    // What the child wrote before it was killed is still handed over.
    EXPECT_EQ(r.standardOutput, "started\n");
    EXPECT_EQ(r.describe(), "timed out");
}

TEST(ChildProcess, TimeLimitAlsoCoversAChildThatClosedItsOutputs) {
    platform::ManualClock clock;
    clock.setAutoAdvance(1s);
    // With both outputs closed the reader meets end of file at once while the shell lives on. The
    // limit must therefore also cover the wait for the exit, or this run would last 600 seconds.
    platform::ChildSpec spec = shell("exec >&- 2>&-; sleep 600");
    spec.timeLimit = 5s;
    platform::ChildResult r = platform::runChild(spec, clock);
    EXPECT_TRUE(r.timedOut);
}

// Output past the limit ends the child and everything it started, and the
// run fails; what came before the limit is kept.
TEST(ChildProcess, OutputLimitKillsAChildThatWritesWithoutEnd) {
    const struct {
        const char* name;
        const char* script;
        bool merged;
    } cases[] = {
        {"standard output", "sleep 600 & yes", false},
        {"standard error", "sleep 600 & yes >&2", false},
        {"both, merged", "sleep 600 & (yes >&2 &) ; yes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ChildSpec spec = shell(c.script);
        spec.mergeStandardError = c.merged;
        spec.outputLimit = 100000;
        platform::ChildResult r = platform::runChild(spec);
        EXPECT_TRUE(r.started);
        EXPECT_TRUE(r.outputOverflowed);
        EXPECT_FALSE(r.succeeded());
        EXPECT_EQ(r.terminatingSignal, SIGKILL);
        EXPECT_EQ(r.describe(), "output over the limit");
        // The flood lands in one string or the other depending on the case, so the two sizes are
        // added; what is kept fills the limit to the byte.
        EXPECT_EQ(r.standardOutput.size() + r.standardError.size(), 100000u);
        // `yes` repeats "y\n", so these four bytes show that the kept part begins where the output
        // began.
        EXPECT_EQ((r.standardOutput + r.standardError).substr(0, 4), "y\ny\n");
    }
    // Output of exactly the limit is whole.
    platform::ChildSpec exact = shell("head -c 100000 /dev/zero");
    // Reaching the limit is not passing it: 100,000 bytes are accepted, and only a further byte
    // would count as overflow.
    exact.outputLimit = 100000;
    platform::ChildResult r = platform::runChild(exact);
    EXPECT_TRUE(r.succeeded()) << r.describe();
    EXPECT_EQ(r.standardOutput.size(), 100000u);
}

TEST(ChildProcess, ParentDescriptorsDoNotReachTheChild) {
    int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
    ASSERT_GE(leaked, 0);
    // dup2 never sets close-on-exec on the new descriptor, so 57 would survive into the child
    // unless it is closed on the way. The high number shows that closing the first few is not
    // enough.
    ASSERT_EQ(::dup2(leaked, 57), 57);
    // The closing `true` sets the exit status: when the last probe finds nothing, the loop itself
    // ends with a failure status.
    platform::ChildResult r =
        platform::runChild(shell("for fd in 3 4 5 6 7 8 9 57; do [ -e /proc/self/fd/$fd ] && echo open $fd; done; true"));
    EXPECT_TRUE(r.succeeded()) << r.describe();
    EXPECT_EQ(r.standardOutput, "");
    ::close(57);
    ::close(leaked);
}

TEST(ChildProcess, StartedChildrenAreReapedWithoutBeingWaitedFor) {
    std::string error;
    std::optional<pid_t> pid = platform::startChild(shell("exit 0"), &error);
    ASSERT_TRUE(pid) << error;
    // Once the child is gone from the process table, nobody left a zombie.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    // Signal 0 sends nothing and only asks whether the process id exists. A zombie still counts as
    // existing, so the loop ends early only once the child has been reaped.
    while (::kill(*pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        testing_support::waitForExit(*pid, 100ms);
        std::this_thread::yield();
    }
    EXPECT_EQ(::kill(*pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
