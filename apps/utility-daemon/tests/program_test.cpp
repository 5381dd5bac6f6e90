// The real program from the bundle in the build tree: a second start finds
// the first one's lock, leaves the work to it and ends; the first runs on
// until it is told to end.
#include "platform/process/child_process.h"
#include "testing/file_text.h"
#include "testing/process_wait.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits until FILE holds TEXT: on the changes of its folder (made when
// missing), at most a minute between two of them as a guard.
bool waitForText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, file.parent_path().c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE) < 0)
        return false;
    bool done = readAll(file).find(text) != std::string::npos;
    while (!done) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 60000) != 1) break;
        char events[4096];
        if (::read(watch, events, sizeof events) < 0) break;
        done = readAll(file).find(text) != std::string::npos;
    }
    ::close(watch);
    return done;
}

TEST(DaemonProgram, StartedTwiceKeepsOneInstance) {
    testing_support::TempDir dir("daemon-program");
    ::setenv("CORVANE_GROUP_CONTAINERS", dir.path().c_str(), 1);
    ::unsetenv("CORVANE_BUNDLE_ROOT");
    // No device service: the storage interface finds no subsystem.
    ::setenv("CORVANE_PATH_DEVICE_SERVICE", dir.file("no-devices.sock").c_str(), 1);
    const fs::path group = dir.file("K4PD7XWQ2N.Quillon/Library/Application Support/");
    const fs::path log = group / "utility/logs/VeltrixLumenoDaemon.txt";

    platform::ChildSpec spec;
    spec.program = std::string(CORVANE_BINARY_DIR) +
                   "/Quillon.app/Contents/Library/LoginItems/Corvane Utility Daemon.app/Contents/MacOS/"
                   "CorvaneUtilityDaemon";
    std::string error;
    const auto first = platform::startChild(spec, &error);
    ASSERT_TRUE(first) << error;
    ASSERT_TRUE(waitForText(log, "mountShareFolder end"));

    spec.timeLimit = std::chrono::seconds(60);
    const platform::ChildResult second = platform::runChild(spec);
    EXPECT_TRUE(second.succeeded()) << second.describe();
    EXPECT_NE(second.standardOutput.find("already runs"), std::string::npos);
    EXPECT_EQ(::kill(*first, 0), 0);  // the first runs on

    ::kill(*first, SIGTERM);
    testing_support::waitForExit(*first);
    EXPECT_NE(readAll(log).find("applicationWillTerminate"), std::string::npos);
    // One start wrote the log: the second one's start-up never ran.
    const std::string text = readAll(log);
    std::size_t launches = 0;
    for (std::size_t at = 0; (at = text.find("applicationDidFinishLaunching\n", at)) != std::string::npos; ++at)
        ++launches;
    EXPECT_EQ(launches, 1u);
}

}  // namespace
