// Quillon: prepares the group folder, brings up the web stack on free ports,
// prints the login page address and keeps the stack up until it is told to
// stop (SIGINT or SIGTERM), then stops the three servers.
#include "apps/quillon/config_setting.h"
#include "apps/quillon/quillon_log.h"
#include "apps/quillon/sw_manager.h"
#include "platform/logwriter/program_forms.h"

#include <signal.h>

#include <iostream>

int main() {
    // Blocked here and taken with sigwait below; the servers start with the
    // default signal handling again.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string group = ConfigSetting::GroupContainerPath();
    if (group.empty()) {
        std::cerr << "quillon: no group folder: the bundle's Contents/Resources/Config/setting.json must name "
                     "\"app_group_name\" (bundle: set CORVANE_BUNDLE_ROOT or run the program inside one)\n";
        return 1;
    }
    ConfigSetting::createFolders(group + "logs");
    quillon::setLogPath((group + "logs/quillon.txt").c_str());
    QUILLON_DEBUG("applicaitonDidFinishing.....");
    ConfigSetting::setWebsocketport(-1);

    SWManager manager;
    manager.SyncNginxFolder();
    manager.SyncConfigFolder();
    manager.SyncSettingData();
    manager.stopWebService();
    if (!manager.startWebService({"nginx", "waitress", "websocket"})) {
        std::cerr << "quillon: the web stack did not come up; its logs are in " << group << "logs/ and "
                  << group << "nginx/logs/\n";
        manager.stopWebService();
        return 1;
    }
    std::cout << "http://127.0.0.1:" << ConfigSetting::getNginxPortFromHost().value_or("") << "/login" << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    manager.stopWebService();
    return 0;
}
