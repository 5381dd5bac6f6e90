// The job host's application: the lock service and the job runner, made at
// start-up and kept for the life of the program.
#pragma once

#include "apps/bgpmain/bgp_main.h"
#include "apps/bgpmain/ipc_server.h"

#include <memory>

class AppDelegate {
public:
    // The whole start-up: the lock service and its port first, then the job
    // runner, whose polls MAIN_LOOP_TIMER schedules on the main thread.
    void applicationDidFinishLaunching(const BGPMain::RepeatingSchedule& mainLoopTimer);
    // Tools still running are left running.
    void applicationWillTerminate() {}

    IPCServer* ipcServer() const { return ipcServer_.get(); }
    void setIpcServer(std::unique_ptr<IPCServer> server) { ipcServer_ = std::move(server); }
    BGPMain* bgpMain() const { return bgpMain_.get(); }
    void setBgpMain(std::unique_ptr<BGPMain> runner) { bgpMain_ = std::move(runner); }

private:
    std::unique_ptr<IPCServer> ipcServer_;
    std::unique_ptr<BGPMain> bgpMain_;
};
