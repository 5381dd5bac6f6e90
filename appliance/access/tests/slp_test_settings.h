// SLP discovery as the library runs it, with shorter waits for tests.
#pragma once

#include "fernlink/scan_veltrix_pro_by_slp.h"

#include <slp.h>

#include <cstdlib>

namespace slp_test {

// Discovery's own settings (no configuration file, the default edition),
// then multicast and unicast waits of under a second.
inline void useShortWaits() {
    setenv("CORVANE_SLP_CONF", "/dev/null", 1);
    unsetenv("CORVANE_BUNDLE_ROOT");
    ScanVeltrixProBySlp::applySlpSettings();
    SLPSetProperty("net.slp.multicastTimeouts", "800");
    SLPSetProperty("net.slp.multicastMaximumWait", "800");
    SLPSetProperty("net.slp.unicastTimeouts", "150,150,300");
    SLPSetProperty("net.slp.unicastMaximumWait", "600");
}

}  // namespace slp_test
