#include "apps/utility-daemon/app_delegate.h"

#include "apps/utility-daemon/daemon_log.h"
#include "apps/utility-daemon/daemon_paths.h"
#include "platform/files/app_paths.h"
#include "platform/files/bundle_info.h"
#include "platform/files/json_file.h"
#include "platform/system_log.h"
#include "platform/workspace/running_applications.h"
#include "tidecore/storage_client.h"

#include <syslog.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A counter text as an integer; anything that is no number reads as 0.
long counterValue(const std::string& text) {
    long value = 0;
    const char* begin = text.data();
    while (begin < text.data() + text.size() && (*begin == ' ' || *begin == '\t')) ++begin;
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

}  // namespace

namespace utilitydaemon {

AppDelegate::AppDelegate(platform::RunLoopTimers& timers) : timers_(timers) {}

AppDelegate::~AppDelegate() {
    auto& center = platform::UserNotificationCenter::defaultUserNotificationCenter();
    if (center.delegate() == this) center.setDelegate(nullptr);
    for (auto id : {timer_, nasTimer_, unmountTimer_, eventTimer_})
        if (id) timers_.invalidate(*id);
}

std::string AppDelegate::GroupContainerPath() {
    const std::string settings = daemon_paths::bundleSettingsPath();
    if (settings.empty()) return "";
    const auto object = platform::readJsonFile(settings);
    if (!object || !object->is_object() || !object->contains("app_group_name") ||
        !object->at("app_group_name").is_string())
        return "";
    const std::string group = platform::groupFolderPath(object->at("app_group_name").get<std::string>());
    if (group.empty()) return "";
    std::error_code ec;
    fs::create_directories(group, ec);
    return fs::is_directory(group, ec) ? group : "";
}

std::string AppDelegate::groupPath() {
    if (!group_) group_ = GroupContainerPath();
    return *group_;
}

bool AppDelegate::supportVeltrixFlag() {
    const auto value = daemon_paths::projectSetting(groupPath(), "supportVeltrix");
    if (!value) return false;
    if (value->is_number_integer()) return value->get<long long>() == 1;
    if (value->is_number()) return value->get<double>() == 1.0;
    if (value->is_string()) return counterValue(value->get<std::string>()) == 1;
    return false;
}

std::string AppDelegate::logFilePath(const std::string& group) {
    const auto vendor = platform::propertyListString(daemon_paths::daemonBundle() + "/Contents/Info.plist",
                                                     "Vender name");
    return group + (vendor && *vendor == "TESSALY" ? "utility/logs/TESSALYUtilityDaemon.txt"
                                                   : "utility/logs/VeltrixLumenoDaemon.txt");
}

void AppDelegate::applicationDidFinishLaunching() {
    const std::string group = groupPath();
    if (group.empty()) {
        // Every path of the daemon lies below the group folder; a relative
        // one would land wherever the program happens to run.
        platform::systemLog(LOG_ERR, "Corvane Utility Daemon: no group folder (the main bundle's "
                                     "Contents/Resources/Config/setting.json names no usable \"app_group_name\"); "
                                     "nothing is done");
        return;
    }
    const std::string log = logFilePath(group);
    std::error_code ignored;
    fs::create_directories(fs::path(log).parent_path(), ignored);
    if (!fernlinkCurl_) fernlinkCurl_ = std::make_unique<Fernlink_Curl>(group, log);
    utilitydaemon::setLogPath(log.c_str());
    DAEMON_LOG("applicationDidFinishLaunching");
    platform::UserNotificationCenter::defaultUserNotificationCenter().setFallbackLog(
        [](const std::string& line) { DAEMON_LOG("%s", line); });

    if (supportVeltrixFlag()) timer_ = timers_.scheduledTimer(kInstanceCheckInterval, [this] { checkEvents(); });
    nasTimer_ = timers_.scheduledTimer(kNasInterval, [this] { checkNAS(); });
    setNasSlpScanInterval("0");
    checkNAS();

    mountWatcher_ = std::make_unique<platform::MountWatcher>();
    unmountTimer_ = timers_.scheduledTimer(kUnmountWatchInterval, [this] { watchUnmounts(); });

    // An interface that the process has open already (0x1000) serves as well.
    if (const std::uint32_t opened = startsEvents_ ? createI2Client() : 1; opened == 0 || opened == 0x1000) {
        loadSubsystems();
        eventTimer_ = timers_.scheduledTimer(kEventCheckInterval, [this] { checkAllNewEvents(); });
    }
}

void AppDelegate::applicationWillTerminate() {
    DAEMON_LOG("applicationWillTerminate");
    // The storage interface's monitor threads end with it, before the
    // process's own objects go.
    if (storageOpen_) i2_finalize();
    storageOpen_ = false;
}

void AppDelegate::checkNAS() {
    const long counter = counterValue(nasSlpScanInterval_);
    if (counter > 3) {
        getNASList();
        setNasSlpScanInterval("0");
    } else {
        setNasSlpScanInterval(std::to_string(counter + 1));
    }
    mountShareFolder();
}

void AppDelegate::getNASList() {
    DAEMON_LOG("getNASList start");
    if (calls_.getVeltrixNASList)
        calls_.getVeltrixNASList();
    else if (fernlinkCurl_)
        fernlinkCurl_->getVeltrixNASList();
    DAEMON_LOG("getNASList end");
}

void AppDelegate::mountShareFolder() {
    DAEMON_LOG("mountShareFolder start");
    if (calls_.auto_mount_volumes)
        calls_.auto_mount_volumes();
    else if (fernlinkCurl_)
        fernlinkCurl_->auto_mount_volumes();
    DAEMON_LOG("mountShareFolder end");
}

void AppDelegate::autoUnmountDASFolder() {
    DAEMON_LOG("auto_unmount_dasvolumes_from_middleware start");
    if (calls_.auto_unmount_dasvolumes_from_middleware)
        calls_.auto_unmount_dasvolumes_from_middleware();
    else if (fernlinkCurl_)
        fernlinkCurl_->auto_unmount_dasvolumes_from_middleware();
    DAEMON_LOG("auto_unmount_dasvolumes_from_middleware start");
}

void AppDelegate::checkEvents() {
    DAEMON_LOG("check events start");
    const std::string identifier =
        platform::propertyListString(daemon_paths::daemonBundle() + "/Contents/Info.plist", "CFBundleIdentifier")
            .value_or(kBundleIdentifier);
    if (checkAppDuplicateAndBringToFrontWithBundle(identifier))
        DAEMON_LOG("Corvane Utility Daemon is running, abort it");
}

bool AppDelegate::checkAppDuplicateAndBringToFrontWithBundle(const std::string& identifier) {
    const pid_t self = ::getpid();
    bool found = false;
    for (const auto& app : platform::runningApplicationsWithBundleIdentifier(identifier)) {
        if (app.pid == self) continue;
        platform::activateApplication(app);
        found = true;
    }
    return found;
}

bool AppDelegate::checkRunningProcess(const std::string& name) {
    DAEMON_LOG("checkRunningProcess() start, processName = %s", name);
    bool found = false;
    for (const auto& app : platform::runningApplications()) {
        DAEMON_LOG("nsApp.localizedName = %s", app.localizedName);
        if (app.localizedName == name) {
            DAEMON_LOG("processName is found");
            found = true;
            break;
        }
    }
    DAEMON_LOG("checkRunningProcess() end");
    return found;
}

void AppDelegate::volumesChanged(const nlohmann::json& userInfo) {
    const std::string name = daemon_paths::mainApplicationName();
    if (checkRunningProcess(name)) return;
    if (!userInfo.is_object() || !userInfo.contains("NSDevicePath") || !userInfo["NSDevicePath"].is_string()) return;
    const std::string path = userInfo["NSDevicePath"].get<std::string>();
    if (calls_.updateUnmountSetting)
        calls_.updateUnmountSetting(path);
    else if (fernlinkCurl_)
        fernlinkCurl_->updateUnmountSetting(path);
}

void AppDelegate::watchUnmounts() {
    if (!mountWatcher_) return;
    for (const std::string& path : mountWatcher_->unmountedPaths()) volumesChanged({{"NSDevicePath", path}});
}

}  // namespace utilitydaemon
