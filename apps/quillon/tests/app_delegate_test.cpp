// Quillon's start-up, watchdog and quit for real: Debian's nginx and the
// stand-in servers, inside private network, pid and mount namespaces; the
// browser opener is a script that records the address and fetches the page.
#include "apps/quillon/app_delegate.h"
#include "apps/quillon/config_setting.h"
#include "apps/quillon/tests/isolated_run.h"
#include "apps/quillon/tests/quillon_fixture.h"
#include "platform/devices/device_service_client.h"
#include "platform/fixed_paths.h"
#include "platform/logwriter/program_forms.h"
#include "platform/procfs/listening_ports.h"
#include "platform/process/child_process.h"
#include "platform/system_log.h"
#include "testing/interactive_child.h"
#include "testing/stepped_clock.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace quillon_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class Quillon : public QuillonTest {
protected:
    void SetUp() override {
        QuillonTest::SetUp();
        opened = root / "opened";
        opener = root / "xdg-open";
        writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + opened.string() +
                              "'\n/usr/bin/curl -s -m 10 \"$1\" >> '" + opened.string() + "'\nexit 0\n");
        fs::permissions(opener, fs::perms::owner_all);
        platform::setFixedPath("xdg_open", opener.string());
        platform::setSystemLogSink([this](int, const std::string& line) {
            std::lock_guard lock(systemLogMutex);
            systemLog.push_back(line);
        });
    }
    void TearDown() override {
        platform::setSystemLogSink({});
        platform::setFixedPath("xdg_open", "");
    }

    bool haveNginx() { return fs::exists("/usr/sbin/nginx"); }
    // Waits (real time, at most LIMIT) until DONE holds, looking again after
    // each change of the processes or listening ports.
    bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            auto left = deadline - std::chrono::steady_clock::now();
            if (left <= 0s) return false;
            clock.waitForChange(std::min<std::chrono::nanoseconds>(left, 50ms));
        }
        return true;
    }
    bool systemLogHas(const std::string& line) {
        std::lock_guard lock(systemLogMutex);
        return std::find(systemLog.begin(), systemLog.end(), line) != systemLog.end();
    }
    std::set<int> listening() { return platform::listeningTcpPorts().value_or(std::set<int>{}); }
    bool stackListens() {
        auto ports = listening();
        return ports.count(9300) && ports.count(9350) && ports.count(9500);
    }
    // Whether some socket here holds an established TCP connection to PORT
    // (the kernel's tables: state 01, remote port in hex).
    bool connectedTo(int port) {
        for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            std::ifstream in(table);
            std::string line;
            std::getline(in, line);
            while (std::getline(in, line)) {
                std::istringstream fields(line);
                std::string slot, local, remote, state;
                fields >> slot >> local >> remote >> state;
                auto colon = remote.rfind(':');
                if (state == "01" && colon != std::string::npos &&
                    std::stoi(remote.substr(colon + 1), nullptr, 16) == port)
                    return true;
            }
        }
        return false;
    }
    int pidOf(SWManager& sw, const fs::path& program) {
        json found = sw.getProcessByProcesName(program.string());
        return found.empty() ? 0 : found[0]["pid"].get<int>();
    }
    // What the shell does at launch: the interface, then the start-up.
    void launch(AppDelegate& delegate) {
        delegate.awakeFromNib();
        delegate.applicationDidFinishLaunching();
    }
    // Quit, once the loops' waits may pass; then nothing of the stack is left.
    void quit(AppDelegate& delegate) {
        loopClock.release();
        delegate.applicationWillTerminate();
        expectNothingLeft();
    }
    void expectNothingLeft() {
        EXPECT_TRUE(waitUntil([] { return zombiePids().empty(); }, 10s)) << "defunct processes left";
        EXPECT_EQ(allPids(), (std::set<int>{1, ::getpid()}));
        EXPECT_TRUE(listening().empty());
    }

    fs::path opened, opener;
    std::mutex systemLogMutex;
    std::vector<std::string> systemLog;
    testing_support::SteppedClock loopClock;
};

// Lets the background loops' waits pass when a test ends, so a delegate that
// a failed test leaves behind can stop its loops.
struct OpenAtEnd {
    testing_support::SteppedClock& clock;
    ~OpenAtEnd() { clock.release(); }
};

TEST_F(Quillon, StartsUpInOrderAndOpensTheLoginPageOnceTheStackServesIt) {
    if (!haveNginx()) GTEST_SKIP() << "Debian's nginx is not installed";
    RUN_ISOLATED();
    AppDelegate delegate(platform::Application::shared(), loopClock, clock);
    OpenAtEnd gate{loopClock};
    launch(delegate);

    std::string log = readFile(group + "logs/quillon.txt");
    EXPECT_NE(log.substr(0, log.find('\n')).find("applicaitonDidFinishing....."), std::string::npos) << log;
    size_t stop = log.find("] stop waitress"), start = log.find("] start waitress");
    size_t websocket = log.find("] start websocket"), nginx = log.find("] start nginx");
    EXPECT_TRUE(stop < start && start < websocket && websocket < nginx) << log;
    int waitressPid = pidOf(*delegate.swmanager, resources / "quillon_waitress_server");
    int websocketPid = pidOf(*delegate.swmanager, resources / SWManager::websocket_name());
    int nginxPid = pidOf(*delegate.swmanager, resources / "nginx/sbin/webserver_nginx");
    EXPECT_TRUE(0 < waitressPid && waitressPid < websocketPid && websocketPid < nginxPid);
    EXPECT_TRUE(stackListens());

    // The page is opened after the three servers came up: the opener gets it through nginx.
    ASSERT_TRUE(waitUntil([&] { return systemLogHas("URL opened successfully in a new window."); }));
    EXPECT_EQ(readFile(opened), "http://127.0.0.1:9300/login\nquillon_waitress_server answered GET /login\n");

    // Then the notifier, registered, and the two loops, each waiting for its next pass.
    ASSERT_TRUE(delegate.websocket_client);
    EXPECT_EQ(delegate.websocket_client->device_status(), "");
    EXPECT_TRUE(loopClock.waitForSleepers(2));
    EXPECT_TRUE(delegate.websocket_client->webSocket()) << "the connection loop's first pass connects";

    quit(delegate);
}

TEST_F(Quillon, KilledServersComeBackWithinTheWatchdogInterval) {
    if (!haveNginx()) GTEST_SKIP() << "Debian's nginx is not installed";
    RUN_ISOLATED();
    AppDelegate delegate(platform::Application::shared(), loopClock, clock);
    OpenAtEnd gate{loopClock};
    launch(delegate);
    ASSERT_TRUE(loopClock.waitForSleepers(2)) << "the background loops' first passes did not end";
    SWManager& sw = *delegate.swmanager;
    const fs::path programs[] = {resources / "quillon_waitress_server", resources / SWManager::websocket_name(),
                                 resources / "nginx/sbin/webserver_nginx"};
    std::vector<int> before;
    for (const auto& program : programs) before.push_back(pidOf(sw, program));
    // The two servers die at once; nginx's master is told to end and takes its workers along.
    ::kill(before[0], SIGKILL);
    ::kill(before[1], SIGKILL);
    ::kill(before[2], SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return listening().empty(); }));
    EXPECT_FALSE(delegate.isProcessRunning("quillon_waitress_server"));

    loopClock.advance(30s);
    ASSERT_TRUE(waitUntil([&] { return stackListens(); }));
    for (size_t i = 0; i < before.size(); ++i) {
        int now = pidOf(sw, programs[i]);
        EXPECT_NE(now, 0) << programs[i];
        EXPECT_NE(now, before[i]) << programs[i];
    }
    EXPECT_EQ(loopClock.now().time_since_epoch(), 30s);
    EXPECT_EQ(httpGet(9300, "/login").body, "quillon_waitress_server answered GET /login\n");

    quit(delegate);
}

// Quit while the watchdog is starting a server: the start runs to its end
// first, and the stop that follows takes that server too. nginx's master,
// killed outright, leaves its workers serving its port: the stop ends them.
TEST_F(Quillon, QuitWhileTheWatchdogStartsAServerLeavesNothing) {
    if (!haveNginx()) GTEST_SKIP() << "Debian's nginx is not installed";
    RUN_ISOLATED();
    AppDelegate delegate(platform::Application::shared(), loopClock, clock);
    OpenAtEnd gate{loopClock};
    launch(delegate);
    ASSERT_TRUE(loopClock.waitForSleepers(2));
    int waitress = pidOf(*delegate.swmanager, resources / "quillon_waitress_server");
    size_t starts = readFile(group + "logs/quillon.txt").find("] start waitress");
    ::kill(waitress, SIGKILL);
    ::kill(pidOf(*delegate.swmanager, resources / "nginx/sbin/webserver_nginx"), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !listening().count(9350) && !delegate.isProcessRunning("webserver_nginx"); }));
    EXPECT_TRUE(listening().count(9300)) << "the workers outlive their master";

    loopClock.advance(30s);
    ASSERT_TRUE(waitUntil([&] {
        return readFile(group + "logs/quillon.txt").find("] start waitress", starts + 1) != std::string::npos;
    }));
    quit(delegate);
}

// The menu's "Quit" through the shell's run loop.
TEST_F(Quillon, QuitFromTheMenuStopsEveryServer) {
    if (!haveNginx()) GTEST_SKIP() << "Debian's nginx is not installed";
    RUN_ISOLATED();
    platform::Application& app = platform::Application::shared();
    AppDelegate delegate(app, loopClock, clock);
    OpenAtEnd gate{loopClock};
    std::thread main([&] { app.run(delegate); });
    EXPECT_TRUE(waitUntil([&] { return app.isRunning() && stackListens(); }));
    // The opener is the desktop's and is left to end on its own: let it end first.
    EXPECT_TRUE(waitUntil([&] { return systemLogHas("URL opened successfully in a new window."); }));
    EXPECT_TRUE(delegate.menuItem && delegate.menuItem->title == "Quit");
    loopClock.release();
    if (!app.performMenuItem("Quit")) app.terminate();
    main.join();
    expectNothingLeft();
}

// The program itself, as scripts/run starts it: the device service's
// devices reach the websocket server as they leave and come back, and
// SIGTERM quits it, leaving nothing running.
TEST_F(Quillon, TheProgramTellsDeviceEventsAndQuitsOnSigterm) {
    if (!haveNginx()) GTEST_SKIP() << "Debian's nginx is not installed";
    RUN_ISOLATED();
    const std::string socket = (root / "devices.sock").string(), model = (root / "model.json").string();
    std::ofstream(model) << R"({"subsystems": [{"serial": "V5-1", "wwn": "2000000155000002", "usbBridge": true,
        "usbVendorName": "Corvane Technology Inc", "usbProductName": "Veltrix5"}]})";
    testing_support::InteractiveChild service(CORVANE_BINARY_DIR "/testing/programs/corvane-simd",
                                              {model, "--socket", socket});
    ASSERT_TRUE(service.waitForLine("serving 1 simulated subsystem(s)"));
    ::setenv(platform::fixedPathEnvName("device_service").c_str(), socket.c_str(), 1);
    ::setenv(platform::fixedPathEnvName("xdg_open").c_str(), opener.c_str(), 1);

    std::atomic<int> status{-1};
    platform::ChildSpec spec;
    spec.program = (bundle / "Contents/MacOS/quillon").string();
    spec.outputFile = (root / "quillon.out").string();
    std::string error;
    auto pid = platform::startChild(spec, &error, [&](const platform::ChildResult& r) { status = r.exitStatus; });
    ASSERT_TRUE(pid) << error;
    ASSERT_TRUE(waitUntil([&] { return stackListens() && fs::exists(opened); }));
    // The notifier registers after the page opens and connects once registered:
    // a device change before that connection would pass unseen.
    ASSERT_TRUE(waitUntil([&] { return connectedTo(9500); }));

    {
        platform::devices::DeviceRegistry registry;
        auto devices = platform::devices::DeviceServiceClient::connect(registry, socket);
        ASSERT_TRUE(devices);
        const std::string unplug = R"({"method":"discovery","device":["das","pcie"],"status":"unplug"})";
        const std::string plug = R"({"method":"discovery","device":["das","pcie"],"status":"plug"})";
        // Present before the start: no arrival text, only its removal and what follows.
        for (const auto& [action, texts] : {std::pair<std::string, std::string>{"detach", unplug + "\n"},
                                            {"attach", unplug + "\n" + plug + "\n"}}) {
            auto answer = devices->control({{"action", action}, {"serial", "V5-1"}});
            ASSERT_TRUE(answer && answer->value("ok", false)) << action;
            EXPECT_TRUE(waitUntil([&] { return readFile(group + "logs/websocket.log").find(texts) != std::string::npos; }))
                << readFile(group + "logs/websocket.log");
        }
        std::string told = readFile(group + "logs/websocket.log");
        EXPECT_EQ(told.find(R"("method":"discovery")"), told.find(unplug) + 1) << "no arrival first: " << told;
    }

    ::kill(*pid, SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return status != -1; }));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(root / "quillon.out"), "http://127.0.0.1:9300/login\n");
    service.signal(SIGTERM);
    service.wait();
    expectNothingLeft();
}

// A second Quillon from the same bundle and group folder takes nothing over:
// it says so, opens the first one's page and exits, its servers untouched.
TEST_F(Quillon, ASecondQuillonOpensTheFirstOnesPageAndExits) {
    if (!haveNginx()) GTEST_SKIP() << "Debian's nginx is not installed";
    RUN_ISOLATED();
    ::setenv(platform::fixedPathEnvName("device_service").c_str(), (root / "no-devices.sock").c_str(), 1);
    ::setenv(platform::fixedPathEnvName("xdg_open").c_str(), opener.c_str(), 1);
    const std::string page = "http://127.0.0.1:9300/login\nquillon_waitress_server answered GET /login\n";
    platform::ChildSpec spec;
    spec.program = (bundle / "Contents/MacOS/quillon").string();
    spec.outputFile = (root / "first.out").string();
    std::atomic<int> status{-1};
    std::string error;
    auto first = platform::startChild(spec, &error, [&](const platform::ChildResult& r) { status = r.exitStatus; });
    ASSERT_TRUE(first) << error;
    ASSERT_TRUE(waitUntil([&] { return stackListens() && readFile(opened) == page; }));
    SWManager sw(clock);
    const fs::path programs[] = {resources / "quillon_waitress_server", resources / SWManager::websocket_name(),
                                 resources / "nginx/sbin/webserver_nginx"};
    std::vector<int> before;
    for (const auto& program : programs) before.push_back(pidOf(sw, program));

    platform::ChildSpec second;
    second.program = spec.program;
    second.timeLimit = 30s;
    platform::ChildResult run = platform::runChild(second);
    EXPECT_TRUE(run.succeeded()) << run.describe();
    EXPECT_EQ(run.standardOutput,
              "Quillon already runs for this bundle and group folder: opening its page.\nhttp://127.0.0.1:9300/login\n");
    EXPECT_TRUE(waitUntil([&] { return readFile(opened) == page + page; })) << readFile(opened);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(pidOf(sw, programs[i]), before[i]) << programs[i];
    EXPECT_TRUE(stackListens());

    ::kill(*first, SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return status != -1; }));
    EXPECT_EQ(status, 0);
    expectNothingLeft();
}

// Without an nginx port there is no address: nothing is opened, and the log says why.
TEST_F(Quillon, NoNginxPortOpensNothingAndSaysWhy) {
    AppDelegate delegate(platform::Application::shared(), loopClock, clock);
    SWManager(clock).SyncNginxFolder();
    quillon::setLogPath((group + "quillon.txt").c_str());
    std::string conf = readFile(group + "nginx/conf/nginx.conf");
    writeFile(group + "nginx/conf/nginx.conf",
              std::regex_replace(conf, std::regex("listen +127.0.0.1:9300;"), "# listen 127.0.0.1:9300;"));
    delegate.runWebServer();
    const std::string reason = "The login page is not opened: nginx.conf has no active listen port.";
    EXPECT_TRUE(systemLogHas(reason));
    EXPECT_NE(readFile(group + "quillon.txt").find(reason), std::string::npos);

    writeFile(group + "nginx/conf/nginx.conf", conf);
    delegate.runWebServer();
    ASSERT_TRUE(waitUntil([&] { return systemLogHas("URL opened successfully in a new window."); }));
    EXPECT_EQ(readFile(opened).substr(0, 28), "http://127.0.0.1:9300/login\n");  // the only address it got
}

// A device event keeps the next activation from opening the page; the one after opens it.
TEST_F(Quillon, ActivationOpensTheLoginPageUnlessADeviceEventCameFirst) {
    AppDelegate delegate(platform::Application::shared(), loopClock, clock);
    SWManager(clock).SyncNginxFolder();
    ConfigSetting::setNginxPortToHost("9311");
    ConfigSetting::setHostIP("10.1.2.3");  // nginx listens there; the page is still asked of the loopback
    ConfigSetting::setHostIPToNginx();
    ASSERT_NE(readFile(group + "nginx/conf/nginx.conf").find("10.1.2.3:9311;"), std::string::npos);
    platform::devices::DeviceRegistry registry;
    delegate.websocket_client = std::make_unique<WebSocket_Client>(registry, platform::mainQueue(), loopClock);
    delegate.websocket_client->setDevice_status("device_changed");
    delegate.applicationWillBecomeActive();
    EXPECT_EQ(delegate.websocket_client->device_status(), "");
    delegate.applicationWillBecomeActive();
    ASSERT_TRUE(waitUntil([&] { return systemLogHas("URL opened successfully in a new window."); }));
    EXPECT_EQ(readFile(opened).substr(0, 28), "http://127.0.0.1:9311/login\n");
    EXPECT_EQ(std::count(systemLog.begin(), systemLog.end(), "URL opened successfully in a new window."), 1);
}

TEST_F(Quillon, AboutShowsNameVersionAndCopyright) {
    AppDelegate delegate(platform::Application::shared(), loopClock, clock);
    ::testing::internal::CaptureStdout();
    delegate.showAbout();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "About Quillon\nVersion: 1.0.0\nCopyright © 2026 Corvane Technology Inc. All rights reserved.\n[OK]\n");
    EXPECT_TRUE(systemLogHas("showAbout"));
}

TEST_F(Quillon, TheStatusMenuRunsQuillonOrQuits) {
    AppDelegate delegate(platform::Application::shared(), loopClock, clock);
    delegate.awakeFromNib();
    ASSERT_NE(delegate.statusItem, nullptr);
    EXPECT_EQ(delegate.statusItem->length, platform::kSquareStatusItemLength);
    EXPECT_EQ(delegate.statusItem->image, (resources / "systemtray.tiff").string());
    std::vector<std::string> titles;
    for (const auto& item : delegate.statusItem->menu.items()) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Run Quillon", "", "Quit"}));
    EXPECT_EQ(delegate.menuItem, &delegate.statusItem->menu.items().back());
}

}  // namespace
}  // namespace quillon_test
