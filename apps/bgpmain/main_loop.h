// The job host's main thread: a run loop that serves repeating timers.
#pragma once

#include "apps/bgpmain/bgp_main.h"
#include "platform/main_queue.h"

class MainLoop {
public:
    // A schedule whose ticks run on this loop's thread, every INTERVAL, the
    // first one INTERVAL from now. Firings missed while a tick runs are not
    // made up.
    BGPMain::RepeatingSchedule schedule();
    // Runs the loop for as long as the program runs.
    void run();

private:
    platform::MainQueue queue_;
};
