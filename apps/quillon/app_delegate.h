// Quillon's application delegate: the start-up sequence, the status menu,
// the server watchdog and the shutdown.
//
// Start-up (applicationDidFinishLaunching), in this order: the log file, the
// websocket port, the group folder synchronised from the bundle, the web
// stack stopped and started again, the login page opened, the device plug
// notifier with its three registrations, then the two background loops (the
// notifier's connection loop and the watchdog) on threads of their own.
//
// Quit (applicationWillTerminate) first stops the background loops and waits
// for them (a server start that the watchdog has under way runs to its end),
// then stops the servers, so nothing the loops start outlives the program.
#pragma once

#include "apps/quillon/db_manager.h"
#include "apps/quillon/sw_manager.h"
#include "apps/quillon/websocket_client.h"
#include "platform/app/application_shell.h"
#include "platform/time/clock.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

class AppDelegate : public platform::ApplicationDelegate {
public:
    // The watchdog's interval: a server that has died is started again within it.
    static constexpr std::chrono::seconds kWatchdogInterval{30};

    // APP is the shell that runs this delegate. LOOP_CLOCK paces the
    // background loops; SERVER_CLOCK is the web stack supervisor's.
    explicit AppDelegate(platform::Application& app = platform::Application::shared(),
                         platform::Clock& loopClock = platform::systemClock(),
                         platform::Clock& serverClock = platform::systemClock());
    // Stops the background loops if the application never quit.
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Builds the status item: a square item with the picture
    // "systemtray.tiff" left of its title, and the menu "Run Quillon", a
    // separator, "Quit".
    void awakeFromNib() override;
    void applicationDidFinishLaunching() override;
    // Opens the login page, unless a device event came since the last activation.
    void applicationWillBecomeActive() override;
    // Stops the loops and waits for them, then stops the three servers.
    void applicationWillTerminate() override;
    bool applicationSupportsSecureRestorableState() override { return true; }

    // Opens "http://127.0.0.1:<nginx port>/login" in the browser (and prints
    // it on the standard output). Without an nginx port nothing is opened and
    // the reason is logged.
    void runWebServer();
    // The About box: "About <CFBundleName>", the version and the copyright.
    void showAbout();
    // Writes "Stuff happened" to the system log.
    void statusItemHandler();
    // Whether the server of the web stack whose executable name is NAME
    // ("quillon_waitress_server", "webserver_nginx" or the websocket
    // server's) runs for this instance: this bundle's program, run by this
    // user (SWManager::isServerRunning). A process of that bare name
    // elsewhere never counts; any other name is no server.
    bool isProcessRunning(const std::string& name);
    // The watchdog: every kWatchdogInterval, starts each server of the web
    // stack that no process runs for, the first pass at once. Returns once
    // the application quits.
    void detectWebServer();
    // Makes the user-account table object and its database file.
    void initDB();

    platform::Menu statusMenu;                   // not used
    platform::StatusItem* statusItem = nullptr;  // the shell's
    platform::MenuItem* menuItem = nullptr;      // "Quit", the last item of the menu
    std::unique_ptr<SWManager> swmanager;
    std::unique_ptr<DBManager> dbManager;
    std::unique_ptr<WebSocket_Client> websocket_client;

private:
    // Waits DURATION on the loop clock; false when the application is quitting.
    bool waitUnlessQuitting(std::chrono::nanoseconds duration);
    void stopLoops();

    platform::Application& app_;
    platform::Clock& loopClock_;
    platform::Clock& serverClock_;
    std::atomic<bool> quitting_{false};
    std::thread connectionLoop_;
    std::thread watchdog_;
};
