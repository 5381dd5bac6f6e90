// A daemon in a bundle of a test's own: the main application's bundle
// (named after the test process, so no other run's Quillon counts) with its
// Config/setting.json, the daemon's bundle inside it, the group containers
// in the test's folder, and the run loop's timers on a stepped clock.
#pragma once

#include "apps/utility-daemon/app_delegate.h"
#include "platform/app/run_loop_timer.h"
#include "platform/logwriter/program_forms.h"
#include "platform/main_queue.h"
#include "testing/file_text.h"
#include "testing/stepped_clock.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace daemon_test {

namespace fs = std::filesystem;
using nlohmann::json;
using utilitydaemon::AppDelegate;
using namespace std::chrono_literals;

inline std::string infoPlist(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : keys) text += "<key>" + key + "</key><string>" + value + "</string>\n";
    return text + "</dict>\n</plist>\n";
}

class DaemonTest : public ::testing::Test {
protected:
    void SetUp() override {
        appName = "QuillonT" + std::to_string(::getpid());
        mainBundle = dir.file("Applications/" + appName + ".app");
        daemonBundle = mainBundle + "/Contents/Library/LoginItems/Corvane Utility Daemon.app";
        fs::create_directories(mainBundle + "/Contents/Resources/Config");
        fs::create_directories(daemonBundle + "/Contents/MacOS");
        testing_support::writeFile(mainBundle + "/Contents/Resources/Config/setting.json",
                                   R"({"app_group_name": "K4PD7XWQ2N.DaemonTest"})");
        writeDaemonInfo({});
        ::setenv("CORVANE_BUNDLE_ROOT", daemonBundle.c_str(), 1);
        ::setenv("CORVANE_GROUP_CONTAINERS", dir.file("containers").c_str(), 1);
        group = dir.file("containers/K4PD7XWQ2N.DaemonTest/Library/Application Support/");
        fs::create_directories(group + "utility/config");
        timers = std::make_unique<platform::RunLoopTimers>(queue, clock);
    }
    void TearDown() override {
        delegate.reset();
        timers.reset();
        utilitydaemon::setLogPath("");
    }

    void writeDaemonInfo(std::vector<std::pair<std::string, std::string>> extra) {
        extra.insert(extra.begin(), {"CFBundleIdentifier", AppDelegate::kBundleIdentifier});
        testing_support::writeFile(daemonBundle + "/Contents/Info.plist", infoPlist(extra));
    }
    void writeSettings(const json& settings, const std::string& name = "setting.json") {
        testing_support::writeFile(group + "utility/config/" + name, settings.dump());
    }

    // A delegate whose appliance work is counted, launched.
    void launch() {
        delegate = std::make_unique<AppDelegate>(*timers);
        delegate->setStartsEventNotifications(false);
        delegate->setApplianceCalls({[this] { refreshes.push_back(elapsed()); },
                                     [this] { mounts.push_back(elapsed()); },
                                     [this](const std::string& path) { unmounts.push_back(path); },
                                     [] {}});
        delegate->applicationDidFinishLaunching();
    }
    // Moves the clock on by STEP, COUNT times, firing what falls due each time.
    void run(std::chrono::seconds step, int count = 1) {
        for (int i = 0; i < count; ++i) {
            clock.advance(step);
            timers->fireDueTimers();
        }
    }
    long elapsed() {
        return std::chrono::duration_cast<std::chrono::seconds>(clock.now() - start).count();
    }
    std::string logText() {
        std::ifstream in(group + "utility/logs/VeltrixLumenoDaemon.txt");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    testing_support::TempDir dir{"daemon-test"};
    std::string appName, mainBundle, daemonBundle, group;
    platform::MainQueue queue;
    testing_support::SteppedClock clock;
    std::chrono::steady_clock::time_point start = clock.now();
    std::unique_ptr<platform::RunLoopTimers> timers;
    std::unique_ptr<AppDelegate> delegate;
    std::vector<long> refreshes, mounts;
    std::vector<std::string> unmounts;
};

}  // namespace daemon_test
