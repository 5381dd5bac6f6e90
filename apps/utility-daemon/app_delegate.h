// Corvane Utility Daemon's application delegate.
//
// Start-up (applicationDidFinishLaunching), in this order: the log file by
// edition, the appliance client on the group folder, the daemon's own log,
// the single-instance check every 30 s when "supportVeltrix" is 1, the
// appliance tick every 30 s (and once at once: automatic mounts on every
// tick, the registry refresh on every fifth), the storage interface with
// the event checks of the direct-attached subsystems, and the unmount
// watcher. Everything runs on the main thread, driven by the run loop's
// timers; firings missed while a tick blocks are not made up.
//
// An unmount seen while the main application does not run turns off the
// automatic mount of the appliance share that was mounted there.
#pragma once

#include "platform/app/application_shell.h"
#include "platform/app/run_loop_timer.h"
#include "platform/time/clock.h"
#include "platform/volumes/mount_watcher.h"
#include "platform/workspace/user_notifications.h"

#include "fernlink/fernlink_curl.h"
#include "tidecore/decode_event.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace utilitydaemon {

class AppDelegate : public platform::ApplicationDelegate, public platform::UserNotificationCenterDelegate {
public:
    static constexpr const char* kBundleIdentifier = "com.corvane.QuillonDaemon";
    static constexpr std::chrono::seconds kNasInterval{30};
    static constexpr std::chrono::seconds kInstanceCheckInterval{30};
    // How often the subsystems' new events are read and how often the mount
    // table is looked at for unmounts.
    static constexpr std::chrono::seconds kEventCheckInterval{10};
    static constexpr std::chrono::seconds kUnmountWatchInterval{2};

    // The appliance work the ticks hand to the client; each empty call goes
    // to FernlinkCurl (tests put their own in).
    struct ApplianceCalls {
        std::function<void()> getVeltrixNASList;
        std::function<void()> auto_mount_volumes;
        std::function<void(const std::string& path)> updateUnmountSetting;
        std::function<void()> auto_unmount_dasvolumes_from_middleware;
    };

    // TIMERS is the main run loop's; its clock stamps the notifications.
    explicit AppDelegate(platform::RunLoopTimers& timers);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The group folder, ending in "/", made when missing; "" when the bundle
    // names no group or its folder cannot be made.
    static std::string GroupContainerPath();
    // Whether "supportVeltrix" of the project settings is 1 (number or text).
    bool supportVeltrixFlag();
    // "%@utility/logs/TESSALYUtilityDaemon.txt" for the "TESSALY" edition,
    // else "%@utility/logs/VeltrixLumenoDaemon.txt", on GROUP.
    static std::string logFilePath(const std::string& group);

    void applicationDidFinishLaunching() override;
    void applicationWillTerminate() override;

    // One appliance tick: the refresh on every fifth, the mounts on every one.
    void checkNAS();
    void getNASList();
    void mountShareFolder();
    // One single-instance check.
    void checkEvents();
    // Brings every other running copy of the bundle IDENTIFIER to the front;
    // true when there was one.
    bool checkAppDuplicateAndBringToFrontWithBundle(const std::string& identifier);
    // The workspace's unmount notice: {"NSDevicePath": the mount path}.
    void volumesChanged(const nlohmann::json& userInfo);
    // Whether a running application has exactly the localized name NAME.
    bool checkRunningProcess(const std::string& name);
    // Gives the DAS units of finished transfer tasks back to their appliances
    // (nothing in the daemon calls it).
    void autoUnmountDASFolder();
    // Looks at the mount table and hands each unmounted path to volumesChanged.
    void watchUnmounts();

    // --- event notifications of the direct-attached subsystems ---
    // Opens the storage interface; its result code.
    std::uint32_t createI2Client();
    // Fills subsysArray with one entry per discovered subsystem (in
    // subsystem order) and sets each one's starting point.
    void loadSubsystems();
    // Reads and notifies the new events of every entry.
    void checkAllNewEvents();
    // Sets the entry's "eventId" one past the newest event.
    void getLastEvent(std::uint32_t index);
    // Notifies the entry's new events and advances its "eventId".
    void checkNewEvent(std::uint32_t index);
    static std::string returnEventLevel(int severity);
    void sendNotification(const EventRecord& event, std::uint32_t index);
    // The activation of one of its notifications: "Open" starts the main
    // application when it does not run.
    void userNotificationCenter(platform::UserNotificationCenter& center,
                                const platform::UserNotification& notification) override;
    // Starts the program at PATH with no arguments, without waiting for it.
    void runMainApp(const std::string& path);
    // The device id of the entry at INDEX: subsystem INDEX + 1, controller 0.
    static std::uint64_t deviceIdOfEntry(std::uint32_t index);
    // The "eventId" that follows the sequence number LAST (0 after 65534).
    static std::uint32_t nextEventId(std::uint32_t last);

    // --- properties ---
    nlohmann::json& subsysArray() { return subsysArray_; }
    void setSubsysArray(nlohmann::json list) { subsysArray_ = std::move(list); }
    std::optional<platform::RunLoopTimers::TimerId> timer() const { return timer_; }
    std::optional<platform::RunLoopTimers::TimerId> nasTimer() const { return nasTimer_; }
    Fernlink_Curl* FernlinkCurl() const { return fernlinkCurl_.get(); }
    void setFernlinkCurl(std::unique_ptr<Fernlink_Curl> client) { fernlinkCurl_ = std::move(client); }
    const std::string& nasSlpScanInterval() const { return nasSlpScanInterval_; }
    void setNasSlpScanInterval(std::string value) { nasSlpScanInterval_ = std::move(value); }
    void setApplianceCalls(ApplianceCalls calls) { calls_ = std::move(calls); }
    // Whether the start-up opens the storage interface and checks events (on
    // unless a test turns it off before the launch).
    void setStartsEventNotifications(bool starts) { startsEvents_ = starts; }

private:
    std::string groupPath();

    platform::RunLoopTimers& timers_;
    nlohmann::json subsysArray_ = nlohmann::json::array();
    std::optional<platform::RunLoopTimers::TimerId> timer_;
    std::optional<platform::RunLoopTimers::TimerId> nasTimer_;
    std::optional<platform::RunLoopTimers::TimerId> unmountTimer_;
    std::optional<platform::RunLoopTimers::TimerId> eventTimer_;
    std::unique_ptr<Fernlink_Curl> fernlinkCurl_;
    std::string nasSlpScanInterval_ = "0";
    ApplianceCalls calls_;
    std::unique_ptr<platform::MountWatcher> mountWatcher_;
    std::optional<std::string> group_;  // found at start-up
    bool startsEvents_ = true;
    bool storageOpen_ = false;  // createI2Client succeeded
};

}  // namespace utilitydaemon
