#include "apps/bgpmain/app_delegate.h"

void AppDelegate::applicationDidFinishLaunching(const BGPMain::RepeatingSchedule& mainLoopTimer) {
    setIpcServer(std::make_unique<IPCServer>());
    ipcServer_->registerIPCMessagePort();
    setBgpMain(std::make_unique<BGPMain>());
    bgpMain_->run(mainLoopTimer);
}
