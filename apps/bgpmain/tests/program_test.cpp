#include "apps/bgpmain/tests/job_host_layout.h"
#include "platform/process/child_process.h"
#include "storage/transport/usb_lock_client.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using bgpmain_test::readFile;
using bgpmain_test::writeFile;

// The real program, started as the platform would start it: it serves the
// lock port before its job runner empties the job file.
TEST(JobHostProgram, ServesTheLockBeforeItEmptiesTheJobFile) {
    bgpmain_test::JobHostLayout layout;
    const std::string id = "corvane.test." + std::to_string(::getpid()) + ".program";
    ::setenv("CORVANE_LOCK_PORT_ID", id.c_str(), 1);
    writeFile(layout.jobFile, R"([{"log_id":"1","job_id":"FormatDisk","state_id":"WAIT"}])");

    int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, layout.jobFile.c_str(), IN_CLOSE_WRITE), 0);

    platform::ChildSpec spec;
    spec.program = std::string(CORVANE_BINARY_DIR) + "/apps/bgpmain/corvaneutil_bgpmain";
    std::string error;
    auto pid = platform::startChild(spec, &error);
    ASSERT_TRUE(pid) << error;

    // The job file is emptied at start-up; the wait is only a guard against
    // a program that never gets there.
    pollfd p{watch, POLLIN, 0};
    const int ready = ::poll(&p, 1, 60000);
    ::close(watch);
    if (ready == 1) {
        EXPECT_EQ(readFile(layout.jobFile), "");
        platform::ManualClock clock;
        tidecore::UsbLockClient client(std::string(), clock);
        const std::uint8_t block[] = {0xd8, 0xba};
        EXPECT_EQ(client.acquireUSBLock(block, sizeof block), tidecore::UsbLockOutcome::Approved);
        EXPECT_EQ(client.sendDict({{"method", "acquireLock"}})->value("lock", ""), "reject");
        client.releaseUSBLock(block, sizeof block);
        EXPECT_EQ(client.acquireUSBLock(block, sizeof block), tidecore::UsbLockOutcome::Approved);
        // The log of the run begins with the job runner, after the lock service.
        EXPECT_NE(readFile(layout.log).find("[ipcCallBack][debug] [ipcCallBack end]"), std::string::npos);
    } else {
        ADD_FAILURE() << "the job host did not empty its job file";
    }
    ::kill(*pid, SIGTERM);
}

// Waits until the text of FILE satisfies READY; the wait is on the changes
// in its folder (the file may be made anew), at most a minute between two of
// them as a guard.
bool waitFor(const std::filesystem::path& file, const std::function<bool(const std::string&)>& ready) {
    int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 ||
        ::inotify_add_watch(watch, file.parent_path().c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO) < 0)
        return false;
    bool done = ready(readFile(file));
    while (!done) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 60000) != 1) break;
        char events[4096];
        if (::read(watch, events, sizeof events) < 0) break;
        done = ready(readFile(file));
    }
    ::close(watch);
    return done;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Two real job hosts of one group folder: the second leaves the job file and
// the first one's log alone and runs nothing, so a waiting job starts once.
TEST(JobHostProgram, ASecondHostRunsNoJobAndAWaitingJobStartsOnce) {
    bgpmain_test::JobHostLayout layout;
    const std::string id = "corvane.test." + std::to_string(::getpid()) + ".two-hosts";
    ::setenv("CORVANE_LOCK_PORT_ID", id.c_str(), 1);
    const std::filesystem::path tool = layout.app / "Utility.app/Contents/Resources/FormatDisk";
    const std::filesystem::path record = layout.app / "record";
    writeFile(record, "");
    writeFile(tool, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    writeFile(std::filesystem::path(layout.group) / "utility/config/setting.json",
              "{\"AppPath\":\"" + (layout.app / "Utility.app").string() + "\"}");
    writeFile(layout.log, "");

    const std::string program = std::string(CORVANE_BINARY_DIR) + "/apps/bgpmain/corvaneutil_bgpmain";
    platform::ChildSpec first;
    first.program = program;
    std::string error;
    auto firstPid = platform::startChild(first, &error);
    ASSERT_TRUE(firstPid) << error;
    // Its first poll takes the (emptied) job file as the baseline.
    const bool polled = waitFor(layout.log, [](const std::string& t) { return t.find("checkBGP...") != std::string::npos; });

    // A lock port of its own, so the group folder's lock is what keeps it out.
    ::setenv("CORVANE_LOCK_PORT_ID", (id + ".second").c_str(), 1);
    const std::filesystem::path secondOutput = layout.app / "second.out";
    writeFile(secondOutput, "");
    platform::ChildSpec second;
    second.program = program;
    second.outputFile = secondOutput.string();
    auto secondPid = platform::startChild(second, &error);
    const bool stoodDown = secondPid && waitFor(secondOutput, [](const std::string& t) {
        return t.find("this one runs no job") != std::string::npos;
    });
    const std::string logAfterSecond = readFile(layout.log);

    writeFile(layout.jobFile, R"([{"log_id":"7","job_id":"FormatDisk","state_id":"WAIT"}])");
    const bool started = waitFor(record, [](const std::string& t) { return !t.empty(); });
    // One more poll of the first host after the start: a second runner would have had its turn.
    const std::size_t polls = count(readFile(layout.log), "checkBGP...");
    waitFor(layout.log, [&](const std::string& t) { return count(t, "checkBGP...") > polls; });

    ::kill(*firstPid, SIGTERM);
    if (secondPid) ::kill(*secondPid, SIGTERM);
    ASSERT_TRUE(polled) << "the first job host never polled:\n" << readFile(layout.log);
    ASSERT_TRUE(stoodDown) << readFile(secondOutput);
    EXPECT_NE(readFile(secondOutput).find("another job host (process " + std::to_string(*firstPid) + ")"),
              std::string::npos)
        << readFile(secondOutput);
    EXPECT_NE(logAfterSecond.find("checkBGP..."), std::string::npos);  // the first one's log was not emptied
    ASSERT_TRUE(started) << "the waiting job never started";
    EXPECT_EQ(readFile(record), "7\n");
}

}  // namespace
