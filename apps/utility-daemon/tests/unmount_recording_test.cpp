// Unmount recording: the mount table watcher hands each mount point that
// went away to volumesChanged, which records it only while the main
// application does not run.
#include "apps/utility-daemon/tests/daemon_fixture.h"

#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"
#include "platform/volumes/mount_watcher.h"
#include "platform/workspace/running_applications.h"
#include "testing/process_wait.h"

#include <signal.h>

#include <set>
#include <thread>

namespace daemon_test {
namespace {

std::string mountInfoLine(int id, const std::string& escapedPath) {
    return std::to_string(id) + " 1 0:50 / " + escapedPath + " rw,nosuid - cifs //10.0.0.5/Media rw\n";
}

class UnmountRecording : public DaemonTest {
protected:
    void SetUp() override {
        DaemonTest::SetUp();
        table = dir.file("mountinfo");
        platform::setFixedPath("mountinfo", table);
        writeTable({"/", "/Volumes/Media\\040Files", "/Volumes/Docs"});
    }
    void TearDown() override {
        if (mainApp) {
            ::kill(*mainApp, SIGKILL);
            testing_support::waitForExit(*mainApp);
        }
        DaemonTest::TearDown();
    }
    void writeTable(const std::vector<std::string>& points) {
        std::string text;
        int id = 20;
        for (const auto& p : points) text += mountInfoLine(id++, p);
        testing_support::writeFile(table, text);
    }
    // The main application runs: a program of its bundle, as its user starts it.
    void startMainApplication(const std::string& bundleName) {
        const std::string program = dir.file("Applications/" + bundleName + ".app/Contents/MacOS/prog");
        fs::create_directories(fs::path(program).parent_path());
        fs::copy_file("/bin/sleep", program);
        platform::ChildSpec spec;
        spec.program = program;
        spec.arguments = {"600"};
        mainApp = platform::startChild(spec);
        ASSERT_TRUE(mainApp);
        // Running once its program is the copy (after the exec).
        for (int i = 0; i < 100000 && !checkRunning(bundleName); ++i) std::this_thread::yield();
    }
    bool checkRunning(const std::string& name) {
        for (const auto& app : platform::runningApplications())
            if (app.pid == *mainApp && app.localizedName == name) return true;
        return false;
    }

    std::string table;
    std::optional<pid_t> mainApp;
};

TEST(MountInfo, MountPointsAreTheFifthFieldDecoded) {
    const auto points = platform::mountPointsOfMountInfo(
        "22 1 0:21 / /proc rw - proc proc rw\n"
        "30 22 0:50 / /Volumes/Media\\040Files rw - cifs //h/Media rw\n"
        "short line\n"
        "31 22 0:51 / /tab\\011and\\134slash rw - tmpfs t rw\n");
    EXPECT_EQ(points, (std::set<std::string>{"/proc", "/Volumes/Media Files", "/tab\tand\\slash"}));
}

TEST_F(UnmountRecording, AnUnmountWhileTheMainApplicationDoesNotRunIsRecorded) {
    launch();
    run(2s);
    EXPECT_TRUE(unmounts.empty());
    writeTable({"/", "/Volumes/Docs"});
    run(2s);
    EXPECT_EQ(unmounts, (std::vector<std::string>{"/Volumes/Media Files"}));
    // A table that cannot be read changes nothing; the next look sees the rest.
    fs::remove(table);
    run(2s);
    writeTable({"/"});
    run(2s);
    EXPECT_EQ(unmounts, (std::vector<std::string>{"/Volumes/Media Files", "/Volumes/Docs"}));
}

TEST_F(UnmountRecording, AnUnmountWhileTheMainApplicationRunsRecordsNothing) {
    // An application whose name differs only in case is not the main one.
    startMainApplication("quillont" + std::to_string(::getpid()));
    launch();
    writeTable({"/", "/Volumes/Docs"});
    run(2s);
    EXPECT_EQ(unmounts.size(), 1u);
    ::kill(*mainApp, SIGKILL);
    testing_support::waitForExit(*mainApp);
    mainApp.reset();

    startMainApplication(appName);
    EXPECT_TRUE(delegate->checkRunningProcess(appName));
    writeTable({"/"});
    run(2s);
    EXPECT_EQ(unmounts.size(), 1u);
    EXPECT_NE(logText().find("processName is found"), std::string::npos);
}

TEST_F(UnmountRecording, ANoticeWithoutADevicePathIsSkipped) {
    launch();
    delegate->volumesChanged(json::object());
    delegate->volumesChanged({{"NSDevicePath", 5}});
    EXPECT_TRUE(unmounts.empty());
    delegate->volumesChanged({{"NSDevicePath", "/Volumes/x"}});
    EXPECT_EQ(unmounts, (std::vector<std::string>{"/Volumes/x"}));
}

}  // namespace
}  // namespace daemon_test
