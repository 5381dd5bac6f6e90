#include "apps/utility-daemon/daemon_paths.h"

#include "platform/files/app_paths.h"
#include "platform/files/json_file.h"

#include <filesystem>

namespace daemon_paths {
namespace {

namespace fs = std::filesystem;

std::optional<nlohmann::json> keyOf(const std::string& path, const std::string& key) {
    const auto object = platform::readJsonFile(path);
    if (!object || !object->is_object() || !object->contains(key)) return std::nullopt;
    return object->at(key);
}

}  // namespace

std::string daemonBundle() { return platform::bundleRoot(); }

std::string mainBundle() {
    const std::string own = daemonBundle();
    if (own.empty()) return "";
    std::string outermost;
    for (fs::path p = fs::path(own).parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
        if (p.extension() == ".app") outermost = p.string();
    return outermost;
}

std::string mainApplicationName() {
    const std::string bundle = mainBundle();
    return bundle.empty() ? "" : fs::path(bundle).stem().string();
}

std::string bundleSettingsPath() {
    const std::string bundle = mainBundle();
    return bundle.empty() ? "" : bundle + "/Contents/Resources/Config/setting.json";
}

std::string projectSettingsPath(const std::string& group) { return group + "utility/config/setting.json"; }

std::optional<nlohmann::json> projectSetting(const std::string& group, const std::string& key) {
    if (group.empty()) return std::nullopt;
    if (auto value = keyOf(projectSettingsPath(group), key)) return value;
    return keyOf(group + "utility/config/Setting.json", key);
}

}  // namespace daemon_paths
