// Unmount recording end to end: the daemon's ticks mount the test
// appliance's marked share through the appliance client and the simulated
// volumes; the share's unmount, seen in the mount table, turns its automatic
// mount off only while the main application does not run.
#include "appliance/volumes/tests/volumes_fixture.h"
#include "apps/utility-daemon/app_delegate.h"
#include "platform/app/run_loop_timer.h"
#include "platform/logwriter/program_forms.h"
#include "platform/main_queue.h"
#include "platform/process/child_process.h"
#include "platform/workspace/running_applications.h"
#include "testing/process_wait.h"
#include "testing/stepped_clock.h"

#include <signal.h>
#include <unistd.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using volumes_test::record;
namespace fs = std::filesystem;

class DaemonUnmountEndToEnd : public volumes_test::VolumesTest {
protected:
    void SetUp() override {
        VolumesTest::SetUp();
        if (IsSkipped()) return;
        appName = "QuillonE" + std::to_string(::getpid());
        const fs::path bundle = root_ / "Applications" / (appName + ".app");
        const fs::path daemonBundle = bundle / "Contents/Library/LoginItems/Corvane Utility Daemon.app";
        fs::create_directories(bundle / "Contents/Resources/Config");
        fs::create_directories(daemonBundle / "Contents");
        std::ofstream(bundle / "Contents/Resources/Config/setting.json") << R"({"app_group_name": "K4PD7XWQ2N.E2E"})";
        ::setenv("CORVANE_BUNDLE_ROOT", daemonBundle.c_str(), 1);
        ::setenv("CORVANE_GROUP_CONTAINERS", (root_ / "containers").c_str(), 1);
        mountInfo = (root_ / "mountinfo").string();
        platform::setFixedPath("mountinfo", mountInfo);
        offer("nas_user_perm_list", json::array({{{"id", 1}, {"foldername", "Media"}, {"fullpath", "/share/Vol1/Media"}}}));
        storeMountEntry({record(1, "NASFolder", "Media", {{"auto_mount", 1}})});
        share = root + "/Media";
    }
    void TearDown() override {
        delegate.reset();
        timers.reset();
        utilitydaemon::setLogPath("");
        platform::setFixedPath("mountinfo", "");
        if (mainApp) {
            ::kill(*mainApp, SIGKILL);
            testing_support::waitForExit(*mainApp);
        }
        VolumesTest::TearDown();
    }
    // The kernel's table as the simulated volumes now stand.
    void writeMountInfo() {
        std::ofstream out(mountInfo, std::ios::trunc);
        int id = 30;
        for (const auto& row : volumes->rows()) out << id++ << " 1 0:60 / " << row.path << " rw - cifs x rw\n";
    }
    void launch() {
        timers = std::make_unique<platform::RunLoopTimers>(queue, steps);
        delegate = std::make_unique<utilitydaemon::AppDelegate>(*timers);
        delegate->setStartsEventNotifications(false);
        delegate->setApplianceCalls({[] {}, [this] { client->auto_mount_volumes(); },
                                     [this](const std::string& path) { client->updateUnmountSetting(path); },
                                     [] {}});
        delegate->applicationDidFinishLaunching();
    }
    void tick(std::chrono::seconds step) {
        steps.advance(step);
        timers->fireDueTimers();
    }
    void unmountFromOutside() {
        ASSERT_TRUE(volumes->unmountFromOutside(share));
        writeMountInfo();
        tick(2s);  // the watcher's look
    }
    void startMainApplication() {
        const fs::path program = root_ / "Applications" / (appName + ".app") / "Contents/MacOS/prog";
        fs::create_directories(program.parent_path());
        fs::copy_file("/bin/sleep", program);
        platform::ChildSpec spec;
        spec.program = program.string();
        spec.arguments = {"600"};
        mainApp = platform::startChild(spec);
        ASSERT_TRUE(mainApp);
        auto seen = [&] {
            for (const auto& app : platform::runningApplications())
                if (app.pid == *mainApp && app.localizedName == appName) return true;
            return false;
        };
        for (int i = 0; i < 100000 && !seen(); ++i) std::this_thread::yield();
    }

    std::string appName, mountInfo, share;
    platform::MainQueue queue;
    testing_support::SteppedClock steps;
    std::unique_ptr<platform::RunLoopTimers> timers;
    std::unique_ptr<utilitydaemon::AppDelegate> delegate;
    std::optional<pid_t> mainApp;
};

TEST_F(DaemonUnmountEndToEnd, AnUnmountWhileTheMainApplicationDoesNotRunTurnsTheAutomaticMountOff) {
    writeMountInfo();
    launch();  // the first tick mounts the share
    ASSERT_EQ(storedRecord(1, "NASFolder")["mount_status"], 1);
    writeMountInfo();
    tick(2s);
    unmountFromOutside();
    EXPECT_EQ(storedRecord(1, "NASFolder")["auto_mount"], 0);
    EXPECT_EQ(storedRecord(1, "NASFolder")["mount_status"], 0);
    tick(30s);  // the next tick leaves it unmounted
    EXPECT_EQ(volumes->mountRequests().size(), 1u);
}

TEST_F(DaemonUnmountEndToEnd, AnUnmountWhileTheMainApplicationRunsRecordsNothing) {
    startMainApplication();
    writeMountInfo();
    launch();
    writeMountInfo();
    tick(2s);
    unmountFromOutside();
    EXPECT_EQ(storedRecord(1, "NASFolder")["auto_mount"], 1);
    tick(30s);  // and the next tick mounts it again
    EXPECT_EQ(volumes->mountRequests().size(), 2u);
}

}  // namespace
