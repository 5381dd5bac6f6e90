// Quillon: a menu-bar program on the platform's application shell. It
// prepares the group folder, brings up the web stack on free ports, opens
// the login page and keeps the servers running until it quits (the menu's
// "Quit", SIGINT or SIGTERM), then stops them. One runs for each bundle and
// group folder: a second start opens the first one's page and exits.
#include "apps/quillon/app_delegate.h"
#include "apps/quillon/config_setting.h"
#include "platform/files/instance_lock.h"

#include <iostream>

int main(int argc, char** argv) {
    if (ConfigSetting::GroupContainerPath().empty()) {
        std::cerr << "quillon: no group folder: the bundle's Contents/Resources/Config/setting.json must name "
                     "\"app_group_name\" (bundle: set CORVANE_BUNDLE_ROOT or run the program inside one)\n";
        return 1;
    }
    const platform::InstanceLock instance(ConfigSetting::GroupContainerPath(), "quillon.lock");
    if (instance.heldElsewhere()) {
        std::cout << "Quillon already runs for this bundle and group folder: opening its page." << std::endl;
        AppDelegate().runWebServer();
        return 0;
    }
    if (!instance.failure().empty())
        std::cerr << "quillon: " << instance.failure() << " (running without the one-instance lock)\n";
    // What the main interface file holds: the delegate, and the About command wired to it.
    AppDelegate delegate;
    platform::Application::shared().setAboutAction([&delegate] { delegate.showAbout(); });
    return platform::applicationMain(argc, argv, delegate);
}
