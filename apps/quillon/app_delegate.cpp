#include "apps/quillon/app_delegate.h"

#include "apps/quillon/config_setting.h"
#include "apps/quillon/quillon_log.h"
#include "platform/workspace/open_url.h"
#include "platform/files/bundle_info.h"
#include "platform/logwriter/program_forms.h"
#include "platform/main_queue.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

namespace {

// How often a wait of the background loops looks whether the application quits.
constexpr std::chrono::milliseconds kQuitCheck{100};

}  // namespace

AppDelegate::AppDelegate(platform::Application& app, platform::Clock& loopClock, platform::Clock& serverClock)
    : app_(app), loopClock_(loopClock), serverClock_(serverClock) {}

AppDelegate::~AppDelegate() { stopLoops(); }

void AppDelegate::awakeFromNib() {
    statusItem = &app_.statusItem();
    statusItem->length = platform::kSquareStatusItemLength;
    statusItem->image = quillon::bundleResource("systemtray.tiff");
    statusItem->imagePosition = platform::ImagePosition::ImageLeft;
    statusItem->menu = platform::Menu();
    statusItem->menu.addItem({"Run Quillon", [this] { runWebServer(); }, ""});
    statusItem->menu.addItem(platform::MenuItem::separatorItem());
    menuItem = &statusItem->menu.addItem({"Quit", [this] { app_.terminate(); }, ""});
}

void AppDelegate::applicationDidFinishLaunching() {
    std::string logs = ConfigSetting::GroupContainerPath() + "logs";
    ConfigSetting::createFolders(logs);
    quillon::setLogPath((logs + "/quillon.txt").c_str());
    QUILLON_DEBUG("applicaitonDidFinishing.....");

    ConfigSetting::setWebsocketport(-1);

    swmanager = std::make_unique<SWManager>(serverClock_);
    swmanager->SyncNginxFolder();
    swmanager->SyncConfigFolder();
    swmanager->SyncSettingData();

    swmanager->stopWebService();
    swmanager->startWebService({"nginx", "waitress", "websocket"});

    runWebServer();

    // The registrations deliver their events on the main queue.
    websocket_client = std::make_unique<WebSocket_Client>(platform::devices::DeviceRegistry::instance(),
                                                          platform::mainQueue(), loopClock_);
    websocket_client->registerVeltrixDeviceTBCallbackHandler();
    websocket_client->registerHostDeviceCallbackHandler();
    websocket_client->registerVeltrix5Q4DeviceCallbackHandler();

    quitting_ = false;
    connectionLoop_ = std::thread([this] { websocket_client->createWebSocket(); });
    watchdog_ = std::thread([this] { detectWebServer(); });
}

void AppDelegate::applicationWillBecomeActive() {
    // A device event since the last activation keeps the page from opening once.
    if (!websocket_client || websocket_client->device_status().empty()) runWebServer();
    if (websocket_client) websocket_client->setDevice_status("");
}

void AppDelegate::applicationWillTerminate() {
    stopLoops();
    if (websocket_client) websocket_client->close();
    if (swmanager) swmanager->stopWebService();
}

void AppDelegate::stopLoops() {
    quitting_ = true;
    if (websocket_client) websocket_client->stopWebSocketLoop();
    if (connectionLoop_.joinable()) connectionLoop_.join();
    if (watchdog_.joinable()) watchdog_.join();
}

void AppDelegate::runWebServer() {
    std::string port = ConfigSetting::getNginxPortFromHost().value_or("");
    if (port.empty()) {
        const std::string reason = "The login page is not opened: nginx.conf has no active listen port.";
        QUILLON_DEBUG(reason);
        quillon::systemLogLine(reason);
        return;
    }
    // Always the loopback address: nginx listens there whatever host IP is set.
    std::string url = "http://127.0.0.1:" + port + "/login";
    std::cout << url << std::endl;
    platform::openURL(url, {.createsNewApplicationInstance = true}, [](const std::string& error) {
        quillon::systemLogLine(error.empty() ? "URL opened successfully in a new window." : "Error opening URL: " + error);
    });
}

void AppDelegate::showAbout() {
    quillon::systemLogLine("showAbout");
    platform::Alert alert;
    alert.messageText = "About " + platform::bundleInfoString("CFBundleName").value_or("");
    alert.informativeText = "Version: " + platform::bundleInfoString("CFBundleShortVersionString").value_or("") + "\n" +
                            platform::bundleInfoString("NSHumanReadableCopyright").value_or("");
    alert.buttons = {"OK"};
    alert.style = platform::AlertStyle::Informational;
    alert.showsToolbarButton = true;
    app_.runModal(alert);
}

void AppDelegate::statusItemHandler() { quillon::systemLogLine("Stuff happened"); }

namespace {

// The servers the watchdog keeps running: each one's executable name and service word.
const std::vector<std::pair<std::string, std::string>>& watchedServers() {
    static const std::vector<std::pair<std::string, std::string>> servers = {
        {"quillon_waitress_server", "waitress"},
        {"webserver_nginx", "nginx"},
        {SWManager::websocket_name(), "websocket"},
    };
    return servers;
}

}  // namespace

bool AppDelegate::isProcessRunning(const std::string& name) {
    const auto& servers = watchedServers();
    auto server = std::find_if(servers.begin(), servers.end(), [&](const auto& s) { return s.first == name; });
    if (server == servers.end()) return false;  // no server of this bundle has that name
    SWManager beforeStartUp(serverClock_);
    const bool running = (swmanager ? *swmanager : beforeStartUp).isServerRunning(server->second);
    QUILLON_DEBUG("result:\n" + name + (running ? " runs" : " does not run"));
    return running;
}

void AppDelegate::detectWebServer() {
    do {
        for (const auto& [name, word] : watchedServers()) {
            if (quitting_) return;
            if (!isProcessRunning(name)) swmanager->startWebService({word});
        }
    } while (waitUnlessQuitting(kWatchdogInterval));
}

bool AppDelegate::waitUnlessQuitting(std::chrono::nanoseconds duration) {
    const auto deadline = loopClock_.now() + duration;
    for (auto now = loopClock_.now(); !quitting_ && now < deadline; now = loopClock_.now())
        loopClock_.sleepFor(std::min<std::chrono::nanoseconds>(kQuitCheck, deadline - now));
    return !quitting_;
}

void AppDelegate::initDB() {
    dbManager = std::make_unique<DBManager>();
    dbManager->create();
}
