#include "platform/files/app_paths.h"

#include "platform/files/json_file.h"
#include "platform/fixed_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

std::string homeFolderPath() {
    if (std::string home = env("HOME"); !home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "";
}

namespace {

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string groupContainerPath(std::string_view identifier) {
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find('/') != std::string_view::npos || identifier.find('\0') != std::string_view::npos)
        return "";
    std::string root = env("CORVANE_GROUP_CONTAINERS");
    if (root.empty()) {
        std::string home = homeFolderPath();
        if (home.empty()) return "";
        root = home + "/Library/Group Containers";
    }
    std::string container = withoutTrailingSlash(root) + "/" + std::string(identifier);
    std::error_code ec;
    fs::create_directories(container, ec);
    if (!fs::is_directory(container, ec)) return "";
    return container;
}

std::string groupFolderPath(std::string_view identifier) {
    std::string container = groupContainerPath(identifier);
    return container.empty() ? "" : container + "/Library/Application Support/";
}

std::string bundleRoot() {
    if (std::string root = env("CORVANE_BUNDLE_ROOT"); !root.empty()) return withoutTrailingSlash(root);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    fs::path macos = exe.parent_path();
    fs::path contents = macos.parent_path();
    if (macos.filename() != "MacOS" || contents.filename() != "Contents") return "";
    return contents.parent_path().string();
}

std::string bundleContentsPath(std::string_view relative) {
    std::string root = bundleRoot();
    return root.empty() ? "" : root + "/Contents/" + std::string(relative);
}

std::string applicationsPath(std::string_view path) {
    constexpr std::string_view kFolder = "/Applications";
    if (path.substr(0, kFolder.size()) != kFolder || (path.size() > kFolder.size() && path[kFolder.size()] != '/'))
        return std::string(path);
    return withoutTrailingSlash(fixedPath("applications")) + std::string(path.substr(kFolder.size()));
}

std::string appGroupFolderPath() {
    const std::string settings = bundleContentsPath("Resources/Config/setting.json");
    if (settings.empty()) return "";
    const std::optional<nlohmann::json> object = readJsonFile(settings);
    if (!object || !object->is_object()) return "";
    auto name = object->find("app_group_name");
    if (name == object->end() || !name->is_string()) return "";
    return groupFolderPath(name->get<std::string>());
}

}  // namespace platform
