// The OS bridge's folders, network status, process check and settings lookups.
#include <cstring>
#include <filesystem>

#include "platform/dictionary/description.h"
#include "platform/dictionary/values.h"
#include "platform/files/app_paths.h"
#include "platform/files/json_file.h"
#include "platform/network/reachability.h"
#include "platform/procfs/process_table.h"
#include "storage/decode/bridge/os_bridge.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/os_bridge.h"

namespace tidecore::bridge {

using nlohmann::json;

std::string groupFolder() { return platform::groupFolderPath(kGroupIdentifier); }

std::string tempFolder() {
    const std::string group = groupFolder();
    return group.empty() ? "" : group + "utility/tmp";
}

std::optional<json> groupSettings(std::string_view relative) {
    const std::string group = groupFolder();
    if (group.empty()) return std::nullopt;
    auto value = platform::readJsonFile(group + std::string(relative));
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

json utilitySetting(std::string_view key) {
    const std::string group = groupFolder();
    if (group.empty()) return nullptr;
    std::error_code ec;
    const char* name = std::filesystem::exists(group + "utility/config/setting.json", ec) ? "setting.json"
                                                                                          : "Setting.json";
    auto settings = groupSettings(std::string("utility/config/") + name);
    if (!settings) return nullptr;
    auto it = settings->find(key);
    return it == settings->end() ? json(nullptr) : *it;
}

std::string settingText(const json& value) { return platform::describe(value); }

void copyCut(char* dst, size_t size, std::string_view text) {
    if (!dst || size == 0) return;
    const size_t n = std::min(text.size(), size - 1);
    if (n) std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

std::optional<std::string> mainAppName() {
    auto settings = groupSettings("Config/setting.json");
    if (!settings) return std::nullopt;
    auto it = settings->find("app_name");
    if (it == settings->end() || it->is_null()) return std::nullopt;
    return settingText(*it);
}

namespace {

// 1 and PREFIX + the "AppPath" setting + SUFFIX in PATH, or 0.
uint32_t appPathBased(char* path, std::string_view suffix) {
    const json value = utilitySetting("AppPath");
    if (value.is_null() || !path) return 0;
    copyCut(path, OBJCBRIDGE_PATH_SIZE, settingText(value) + std::string(suffix));
    return 1;
}

}  // namespace
}  // namespace tidecore::bridge

using namespace tidecore::bridge;

extern "C" {

const char* getGroupPath(void) { return kGroupIdentifier.data(); }

uint32_t objcbridge_getGroupContainerPath(char* path) {
    return tidecore::cBoundary([&]() -> uint32_t {
        copyCut(path, OBJCBRIDGE_PATH_SIZE, groupFolder());
        return 0;
    });
}

uint32_t objcbridge_getTempPath(char* path) {
    return tidecore::cBoundary([&]() -> uint32_t {
        copyCut(path, OBJCBRIDGE_PATH_SIZE, tempFolder());
        return 0;
    });
}

uint32_t objcbridge_getHomePath(char* path) {
    return tidecore::cBoundary([&]() -> uint32_t {
        copyCut(path, OBJCBRIDGE_PATH_SIZE, platform::homeFolderPath());
        return 0;
    });
}

uint32_t objcbridge_getNetworkStatus(void) {
    return tidecore::cBoundary([]() -> uint32_t { return platform::internetReachable() ? 0 : 1; });
}

uint32_t objcbridge_checkProcessIsRunning(const char* name) {
    if (!name || !*name) return 0;
    // A flag: a process that cannot be looked for is not found running.
    return tidecore::cBoundaryOr(0u, [&]() -> uint32_t {
        const auto processes = platform::runningProcesses();
        if (!processes) return 0;
        for (const auto& p : *processes)
            if (p.executable.find(name) != std::string::npos) return 1;
        return 0;
    });
}

uint32_t objcbridge_getCliPath(char* path) {
    return tidecore::cBoundary([&] { return appPathBased(path, "/Contents/Resources/corvaneutil"); });
}

uint32_t objcbridge_getEmailDaemonPath(char* path) {
    return tidecore::cBoundary([&] {
        return appPathBased(path, "/Contents/Library/LoginItems/corvaneutil_emaild.app/Contents/MacOS/corvaneutil_emaild");
    });
}

uint32_t objcbridge_getMainAppPath(char* path) {
    return tidecore::cBoundary([&]() -> uint32_t {
        const auto name = mainAppName();
        if (!name || !path) return 0;
        copyCut(path, OBJCBRIDGE_PATH_SIZE, *name);
        return 1;
    });
}

int32_t objcbridge_getSupportVeltrix(void) {
    return tidecore::cBoundaryOr(int32_t{0}, [] {
        return static_cast<int32_t>(platform::integerValue(utilitySetting("supportVeltrix")));
    });
}

uint32_t getHostLunInfo(void* info) {
    (void)info;
    return 0;
}

}  // extern "C"
