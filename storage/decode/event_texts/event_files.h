// Where the event definition file and its schema are looked for.
#pragma once

#include <string>

namespace tidecore::decode {

// "event_EN.xml" / "event.rng": in the folder named by $SW_CONF_PATH when it
// is readable there, else in the main application's Tidecore resources
// (by the "app_name" setting), else in the fixed path "root_home" ("/root").
std::string eventFilePath();
std::string eventSchemaPath();

}  // namespace tidecore::decode
