#include "platform/files/bundle_info.h"

#include "platform/files/app_paths.h"
#include "platform/plist/xml_plist.h"

namespace platform {

std::optional<std::string> propertyListString(const std::string& path, std::string_view key) {
    if (path.empty()) return std::nullopt;
    const auto plist = readXmlPlist(path);
    if (!plist || !plist->is_object()) return std::nullopt;
    const auto value = plist->find(std::string(key));
    if (value == plist->end() || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::string> bundleInfoString(std::string_view key) {
    return propertyListString(bundleContentsPath("Info.plist"), key);
}

}  // namespace platform
