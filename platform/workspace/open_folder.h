// Showing a folder in the desktop's file manager.
//
// The opener tool (fixed path "xdg_open") is started with the folder's path
// as its one argument and nothing waits for it. Only an absolute path that
// names an existing folder is opened, so a path from outside input can never
// make the desktop open (or run) a file.
#pragma once

#include <string>

namespace platform {

// Starts the opener on the folder PATH. Empty when it started; else why not.
std::string openFolder(const std::string& path);

}  // namespace platform
