#include "apps/bgpmain/tests/job_host_layout.h"
#include "platform/process/child_process.h"
#include "storage/transport/usb_lock_client.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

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

}  // namespace
