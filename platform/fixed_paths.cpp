#include "platform/fixed_paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>

namespace platform {
namespace {

// Where the build installs the registry listing (platform/registry_dump).
#ifndef CORVANE_REGISTRY_DUMP
#define CORVANE_REGISTRY_DUMP "/usr/local/libexec/corvane-ioreg"
#endif

// Defaults are the paths the system was designed around, except where Debian
// keeps a tool elsewhere (lsof, mount, ping and friends live in /usr/bin).
const std::vector<FixedPathRow> kTable = {
    {"applications", "/Applications"},
    {"curl", "/usr/bin/curl"},
    {"device_service", "/run/corvane/devices.sock"},  // the device service's socket
    {"diskutil", "/usr/sbin/diskutil"},
    {"file_panel", "/usr/bin/zenity"},  // the desktop's folder chooser
    {"host_model", "/sys/devices/virtual/dmi/id/product_name"},  // the host's model name
    {"i2_debug_trace", "/tmp/i2dbg.txt"},
    {"ioreg", CORVANE_REGISTRY_DUMP},  // the device registry listing (corvane-ioreg)
    {"journalctl", "/usr/bin/journalctl"},  // the system log of the service report
    {"lsof", "/usr/bin/lsof"},
    {"machine_id", "/etc/machine-id"},
    {"mkfs_hfsplus", "/sbin/mkfs.hfsplus"},  // formats a whole disk where no disk tool is installed
    {"mount", "/usr/bin/mount"},
    {"mount_cifs", "/usr/sbin/mount.cifs"},  // SMB mounts of the Linux volume services
    {"mountinfo", "/proc/self/mountinfo"},  // the mount table the unmount watcher follows
    {"mounts", "/proc/self/mounts"},  // the mount table the disk tool's Linux form reads
    {"nginx", "/usr/sbin/nginx"},
    {"notify_send", "/usr/bin/notify-send"},  // shows desktop notifications
    {"oem_code", "/etc/corvane/oemcode"},  // the OEM code of the daemon table (owner-only)
    {"pidof", "/usr/bin/pidof"},
    {"ping", "/usr/bin/ping"},
    {"plistbuddy", "/usr/libexec/PlistBuddy"},
    {"process_lock", "/tmp/ps"},
    {"root_home", "/root"},
    {"route_table", "/proc/net/route"},
    {"route_table6", "/proc/net/ipv6_route"},
    {"sh", "/bin/sh"},
    {"swmgt_pid", "/var/run/swmgt.pid"},
    {"system_extensions_db", "/Library/SystemExtensions/db.plist"},
    {"system_profiler", "/usr/sbin/system_profiler"},
    {"umount", "/usr/bin/umount"},
    {"unzip", "/usr/bin/unzip"},
    {"volumes", "/Volumes"},
    {"xdg_open", "/usr/bin/xdg-open"},  // opens web pages in the default browser
    {"zip", "/usr/bin/zip"},
};

std::mutex gMutex;
std::map<std::string, std::string, std::less<>>& overrides() {
    static std::map<std::string, std::string, std::less<>> m;
    return m;
}

const FixedPathRow& row(std::string_view key) {
    auto it = std::lower_bound(kTable.begin(), kTable.end(), key,
                               [](const FixedPathRow& r, std::string_view k) { return r.key < k; });
    if (it == kTable.end() || it->key != key)
        throw std::out_of_range("unknown fixed path key: " + std::string(key));
    return *it;
}

}  // namespace

const std::vector<FixedPathRow>& fixedPathTable() { return kTable; }

std::string fixedPathEnvName(std::string_view key) {
    std::string name = "CORVANE_PATH_";
    for (char c : key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

std::string fixedPath(std::string_view key) {
    const FixedPathRow& r = row(key);
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = overrides().find(key);
        if (it != overrides().end()) return it->second;
    }
    if (const char* env = std::getenv(fixedPathEnvName(key).c_str()); env && *env) return env;
    return r.defaultPath;
}

void setFixedPath(std::string_view key, std::string path) {
    row(key);  // reject unknown keys
    std::lock_guard<std::mutex> lock(gMutex);
    if (path.empty())
        overrides().erase(std::string(key));
    else
        overrides()[std::string(key)] = std::move(path);
}

std::vector<std::pair<std::string, std::string>> fixedPathOverrides() {
    std::lock_guard<std::mutex> lock(gMutex);
    return {overrides().begin(), overrides().end()};
}

}  // namespace platform
