// Where the daemon finds its bundle, the main application and the files of
// the group folder.
//
// The daemon's bundle ("Corvane Utility Daemon.app") ships inside the main
// application's bundle (Quillon.app/Contents/Library/LoginItems/...). Its own
// bundle is the one the program lies in (or $CORVANE_BUNDLE_ROOT); the main
// application's bundle is the outermost "*.app" folder that holds it, and the
// main application's name is that folder's name without ".app".
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace daemon_paths {

// The daemon's own bundle folder; "" outside a bundle.
std::string daemonBundle();
// The main application's bundle folder; "" when the daemon's bundle lies in none.
std::string mainBundle();
// The main application's name ("Quillon"); "" without a main bundle.
std::string mainApplicationName();
// The main bundle's "Contents/Resources/Config/setting.json"; "" without one.
std::string bundleSettingsPath();

// "utility/config/setting.json" of GROUP. The one name of the project
// settings file; a reader looks a key up there first and then in
// "Setting.json" beside it (projectSetting).
std::string projectSettingsPath(const std::string& group);
// The value of KEY in the project settings of GROUP: from "setting.json", or
// from "Setting.json" when the first has no such key (or is missing, or is no
// JSON object); nothing when neither has it.
std::optional<nlohmann::json> projectSetting(const std::string& group, const std::string& key);

}  // namespace daemon_paths
