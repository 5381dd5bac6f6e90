// SLP discovery as the library runs it, with shorter waits for tests.
#pragma once

#include "fernlink/scan_veltrix_pro_by_slp.h"
#include "testing/process_state_guard.h"

#include <slp.h>

#include <cstdlib>

namespace slp_test {

// Discovery's own settings (no configuration file, the default edition),
// then multicast and unicast waits of under a second. STATE puts the
// environment and the waits back (discovery's own settings stay, as they
// would for the rest of a program's life).
inline void useShortWaits(testing_support::ProcessStateGuard& state) {
    setenv("CORVANE_SLP_CONF", "/dev/null", 1);
    unsetenv("CORVANE_BUNDLE_ROOT");
    ScanVeltrixProBySlp::applySlpSettings();
    state.setSlpProperty("net.slp.multicastTimeouts", "800");
    state.setSlpProperty("net.slp.multicastMaximumWait", "800");
    state.setSlpProperty("net.slp.unicastTimeouts", "150,150,300");
    state.setSlpProperty("net.slp.unicastMaximumWait", "600");
}

}  // namespace slp_test
