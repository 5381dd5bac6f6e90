// The desktop's open panel: the user picks a file or a folder.
//
// The chooser tool (fixed path "file_panel", by default /usr/bin/zenity) is
// run with "--file-selection" (and "--directory" where only folders may be
// chosen, "--title=PROMPT" with a prompt) and waits for the user as long as
// the user takes; it prints the chosen path and exits with status 0, or
// exits otherwise when the user cancels. Tests put a runner of their own in
// its place.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct OpenPanelRequest {
    std::string prompt;  // empty: the panel's own
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
};

// The chosen location as a file URL ("file:///path", percent escapes for
// anything but letters, digits and "-._~/", a folder's ending in "/"), or
// nothing when the user cancelled or no panel could run.
using OpenPanelRunner = std::function<std::optional<std::string>(const OpenPanelRequest& request)>;

std::optional<std::string> runOpenPanel(const OpenPanelRequest& request);
// Replaces the panel (an empty runner puts the desktop's back). Thread-safe.
void setOpenPanelRunner(OpenPanelRunner runner);

// The file URL of PATH (DIRECTORY: ending in "/").
std::string fileUrlOfPath(std::string_view path, bool directory);
// The local path of a file URL: "file://" (and a "localhost" host) taken
// off and every %XX escape decoded, so "file:///tmp/My%20Logs/" is
// "/tmp/My Logs/". A text that is no file URL is taken as a path.
std::string pathOfFileUrl(std::string_view url);

}  // namespace platform
