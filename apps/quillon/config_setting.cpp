#include "apps/quillon/config_setting.h"

#include "apps/quillon/nginx_conf.h"
#include "apps/quillon/quillon_log.h"
#include "platform/files/app_paths.h"
#include "platform/files/fd_io.h"
#include "platform/files/json_file.h"
#include "platform/procfs/listening_ports.h"

#include <arpa/inet.h>

#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;
using nlohmann::json;

namespace quillon {
namespace {

constexpr const char* kDefaultWebsocketPort = "9500";
constexpr const char* kDefaultHostIP = "127.0.0.1";

// The one lock of the settings files and nginx.conf in this process.
std::mutex& settingsMutex() {
    static std::mutex m;
    return m;
}

PortProbe& portProbe() {
    static PortProbe probe = [](int port) { return !platform::isTcpPortListening(port); };
    return probe;
}

json readObject(const std::string& path) {
    auto value = platform::readJsonFile(path);
    return value && value->is_object() ? *value : json::object();
}

// Rewrites nginx.conf with EDIT under the settings lock; false when the
// file is missing, EDIT leaves it unchanged or the write fails.
bool editNginxConf(const std::function<std::optional<std::string>(const std::string&)>& edit) {
    std::string path = nginxConfPath(ConfigSetting::GroupContainerPath());
    std::lock_guard<std::mutex> lock(settingsMutex());
    if (!fs::exists(path)) return false;
    bool written = false;
    std::string error;
    bool ok = platform::updateTextFile(
        path,
        [&](std::string& text) {
            auto edited = edit(text);
            if (!edited || *edited == text) return false;
            text = std::move(*edited);
            return written = true;
        },
        &error);
    if (!ok) QUILLON_DEBUG("cannot write " + error);
    return ok && written;
}

bool isIPv4Literal(const std::string& address) {
    in_addr parsed{};
    return ::inet_pton(AF_INET, address.c_str(), &parsed) == 1;
}

}  // namespace

// Without a group folder there is no path at all, never a relative one.
static std::string inGroup(const std::string& group, const char* relative) { return group.empty() ? "" : group + relative; }

std::string guiSettingsPath(const std::string& group) { return inGroup(group, "nginx/gui/setting.json"); }
std::string configSettingsPath(const std::string& group) { return inGroup(group, "Config/setting.json"); }
std::string nginxConfPath(const std::string& group) { return inGroup(group, "nginx/conf/nginx.conf"); }
std::string nginxPrefix(const std::string& group) { return inGroup(group, "nginx"); }

std::string bundleResource(const std::string& relative) {
    std::string resources = platform::bundleContentsPath("Resources/");
    return resources.empty() ? "" : resources + relative;
}

std::optional<std::string> readTextSetting(const std::string& path, const std::string& key) {
    json settings = readObject(path);
    auto it = settings.find(key);
    if (it == settings.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool updateSettingsFile(const std::string& path, const std::function<bool(json&)>& change) {
    std::lock_guard<std::mutex> lock(settingsMutex());
    if (path.empty() || !fs::exists(path)) return false;
    bool written = false;
    std::string error;
    bool ok = platform::updateJsonFile(
        path,
        [&](json& settings) {
            if (!settings.is_object()) settings = json::object();
            return written = change(settings);
        },
        &error);
    if (!ok) QUILLON_DEBUG("cannot write " + error);
    return ok && written;
}

bool storeTextSetting(const std::string& path, const std::string& key, const std::string& value) {
    return updateSettingsFile(path, [&](json& settings) {
        auto it = settings.find(key);
        if (it != settings.end() && *it == value) return false;
        settings[key] = value;
        return true;
    });
}

bool replaceWithCopy(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> lock(settingsMutex());
    std::error_code ec;
    fs::path temp = fs::path(to).parent_path() / ("." + fs::path(to).filename().string() + ".copy");
    fs::create_directories(temp.parent_path(), ec);
    if (fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec)) fs::rename(temp, to, ec);
    if (ec) {
        fs::remove(temp);
        QUILLON_DEBUG("cannot copy " + from + " to " + to + ": " + ec.message());
    }
    return !ec;
}

}  // namespace quillon

using namespace quillon;

std::string ConfigSetting::GroupContainerPath() { return platform::appGroupFolderPath(); }

void ConfigSetting::createFolders(const std::string& path) {
    // A relative path would land wherever the program happens to run.
    if (path.empty() || path.front() != '/') return;
    std::error_code ec;
    if (!fs::create_directories(path, ec) && ec) QUILLON_DEBUG("create " + path + " fail");
}

std::optional<std::string> ConfigSetting::getConfigsetting(const std::string& key) {
    json settings = readObject(configSettingsPath(GroupContainerPath()));
    auto it = settings.find(key);
    if (it == settings.end()) return std::nullopt;
    return it->is_string() ? it->get<std::string>() : it->dump();
}

bool ConfigSetting::setConfigsetting(const std::string& key, const std::string& value) {
    return updateSettingsFile(configSettingsPath(GroupContainerPath()), [&](json& settings) {
        if (!settings.contains(key)) return false;
        settings[key] = value;
        return true;
    });
}

std::optional<std::string> ConfigSetting::getNginxPortFromHost() {
    return nginxconf::listenPort(platform::readWholeFile(nginxConfPath(GroupContainerPath())).value_or(""));
}

std::optional<std::string> ConfigSetting::getWaitressPortFromHost() {
    return nginxconf::proxyPort(platform::readWholeFile(nginxConfPath(GroupContainerPath())).value_or(""));
}

bool ConfigSetting::setNginxPortToHost(const std::string& port) {
    if (!parsePort(port)) return false;
    return editNginxConf([&](const std::string& conf) { return nginxconf::withListenPort(conf, port); });
}

bool ConfigSetting::setWaitressPortToHost(const std::string& port) {
    if (!parsePort(port)) return false;
    return editNginxConf([&](const std::string& conf) { return nginxconf::withProxyPort(conf, port); });
}

void ConfigSetting::setHostIPToNginx() {
    std::string address = getHostIP();
    if (!isIPv4Literal(address)) {
        QUILLON_DEBUG("host_ip " + address + " is not an IPv4 address; nginx.conf left as it is");
        return;
    }
    editNginxConf([&](const std::string& conf) { return nginxconf::withListenAddress(conf, address); });
}

bool ConfigSetting::checkPort(const std::string& port) {
    QUILLON_DEBUG("checkPort");
    auto number = parsePort(port);
    bool free = number && portProbe()(*number);
    QUILLON_DEBUG("port " + port + (free ? " is free" : " is taken"));
    return free;
}

void ConfigSetting::setWebsocketport(std::int32_t port) {
    if (port == -1) {
        const auto& range = portRange("websocket");
        port = firstFreePort(range, [](int p) { return checkPort(std::to_string(p)); }).value_or(range.last);
    }
    storeTextSetting(guiSettingsPath(GroupContainerPath()), "websocket_port", std::to_string(port));
}

std::string ConfigSetting::getWebsocketport() {
    return readTextSetting(guiSettingsPath(GroupContainerPath()), "websocket_port").value_or(kDefaultWebsocketPort);
}

std::string ConfigSetting::getHostIP() {
    return readTextSetting(guiSettingsPath(GroupContainerPath()), "host_ip").value_or(kDefaultHostIP);
}

void ConfigSetting::setHostIP(const std::string& address) {
    storeTextSetting(guiSettingsPath(GroupContainerPath()), "host_ip", address);
}

PortProbe ConfigSetting::setPortProbe(PortProbe probe) { return std::exchange(portProbe(), std::move(probe)); }
