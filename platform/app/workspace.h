// The workspace: opening an address in the desktop's browser.
//
// The opener is an outside tool, the fixed path "xdg_open" (xdg-open by
// default; CORVANE_PATH_XDG_OPEN points it elsewhere), started with the
// address as its one argument and not waited for by the caller.
#pragma once

#include <functional>
#include <string>

namespace platform {

struct OpenConfiguration {
    // Ask for a new instance of the browser. The desktop's opener has no such
    // choice; the browser decides.
    bool createsNewApplicationInstance = false;
};

// Hands URL to the opener and returns at once. COMPLETION, when given, runs
// on a thread of its own once the opener has ended: with "" when it ended
// with status 0, else with the reason ("cannot start ...", "exit status 3").
void openURL(const std::string& url, const OpenConfiguration& configuration,
             std::function<void(const std::string& error)> completion);

}  // namespace platform
