// The desktop's panel for choosing a folder.
//
// The chooser tool (fixed path "file_panel", by default /usr/bin/zenity) is
// run with "--file-selection" and "--directory" and waits for the user; it
// prints the chosen path and exits with status 0, or exits otherwise when
// the user cancels.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The absolute path of the folder the user chose; nothing when the choice
// was cancelled or the chooser could not run.
std::optional<std::string> chooseFolder();

}  // namespace platform
