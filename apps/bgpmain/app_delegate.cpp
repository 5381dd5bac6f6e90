#include "apps/bgpmain/app_delegate.h"

#include <unistd.h>

#include <string>

void AppDelegate::applicationDidFinishLaunching(const BGPMain::RepeatingSchedule& mainLoopTimer) {
    setIpcServer(std::make_unique<IPCServer>());
    ipcServer_->registerIPCMessagePort();
    // A port served by a process of this user is a second job host's: this
    // one then runs no job either. (A process of another user that took the
    // name first only keeps the lock from being served.)
    std::string standDown;
    if (auto holder = ipcServer_->portHolder(); holder && holder->uid == ::geteuid())
        standDown = "the lock port is served by process " + std::to_string(holder->pid) + " of this user";
    setBgpMain(std::make_unique<BGPMain>(standDown));
    bgpMain_->run(mainLoopTimer);
}
