// corvaneutil_bgpmain: runs queued disk-format and package-update jobs and
// serves the USB command lock. It reads no command-line argument and runs
// until it is ended.
#include "apps/bgpmain/app_delegate.h"
#include "apps/bgpmain/main_loop.h"

int main() {
    MainLoop loop;
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching(loop.schedule());
    loop.run();
    delegate.applicationWillTerminate();
    return 0;
}
