// The bundle's information dictionary (Contents/Info.plist, an XML property
// list), as the platform's main-bundle lookup gives it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The text under KEY in the top-level dictionary of the property list at
// PATH (read by readXmlPlist, so a file that declares entities is refused);
// nothing when the file, the key or a text value is missing.
std::optional<std::string> propertyListString(const std::string& path, std::string_view key);

// propertyListString of the bundle's Info.plist (bundleContentsPath).
std::optional<std::string> bundleInfoString(std::string_view key);

}  // namespace platform
