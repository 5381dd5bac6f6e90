// Corvane Utility Daemon: a background program on the platform's application
// shell. It keeps the registered appliances' marked shares mounted, refreshes
// the appliance registry, records unmounts while the main application does
// not run, and notifies the events of direct-attached subsystems, until it is
// ended (SIGINT or SIGTERM). One runs for each bundle and group folder: a
// second start brings the first one to the front and exits.
#include "apps/utility-daemon/app_delegate.h"
#include "platform/files/instance_lock.h"
#include "platform/workspace/running_applications.h"

#include <unistd.h>

#include <iostream>

using utilitydaemon::AppDelegate;

int main(int argc, char** argv) {
    const std::string group = AppDelegate::GroupContainerPath();
    if (group.empty()) {
        std::cerr << "CorvaneUtilityDaemon: no group folder: the main bundle's Contents/Resources/Config/setting.json "
                     "must name \"app_group_name\" (the daemon's bundle lies inside the main application's)\n";
        return 1;
    }
    const platform::InstanceLock instance(group, "CorvaneUtilityDaemon.lock");
    if (instance.heldElsewhere()) {
        for (const auto& app : platform::runningApplicationsWithBundleIdentifier(AppDelegate::kBundleIdentifier))
            if (app.pid != ::getpid()) platform::activateApplication(app);
        std::cout << "Corvane Utility Daemon already runs for this bundle and group folder." << std::endl;
        return 0;
    }
    if (!instance.failure().empty())
        std::cerr << "CorvaneUtilityDaemon: " << instance.failure() << " (running without the one-instance lock)\n";
    const platform::ActivationPort activation(AppDelegate::kBundleIdentifier);
    platform::RunLoopTimers timers;
    timers.start();
    AppDelegate delegate(timers);
    return platform::applicationMain(argc, argv, delegate);
}
