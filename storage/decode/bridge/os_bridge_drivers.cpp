// The OS bridge's driver versions: the host drivers from the system scan
// and its caches, the system extensions from their database.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/files/fd_io.h"
#include "platform/fixed_paths.h"
#include "platform/plist/xml_plist.h"
#include "platform/process/child_process.h"
#include "storage/decode/bridge/os_bridge.h"
#include "storage/decode/c_boundary.h"
#include "tidecore/os_bridge.h"

namespace tidecore::bridge {
namespace {

using nlohmann::json;

struct HostDriver {
    const char* bundleId;
    const char* cacheName;
};
constexpr HostDriver kRaidDriver{"com.corvane.driver.ravk", "system_profiler.txt"};
constexpr HostDriver kSasDriver{"com.corvane.driver.sas12g.CorvaneSASTB", "system_profiler_pro.txt"};
constexpr HostDriver kHostDrivers[] = {kRaidDriver, kSasDriver};

constexpr auto kScanTimeLimit = std::chrono::minutes(2);

std::string textAt(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// The version in DRIVER's cache when the cache names DRIVER; "" otherwise.
std::string cachedVersion(const std::string& folder, const HostDriver& driver) {
    auto text = platform::readWholeFile(folder + "/" + driver.cacheName);
    if (!text) return "";
    const size_t colon = text->find(':');
    if (colon == std::string::npos || text->compare(0, colon, driver.bundleId) != 0) return "";
    const size_t next = text->find(':', colon + 1);
    return text->substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
}

// Runs the scan, refreshes the caches of the loaded host drivers and gives
// the version of WANTED ("" when the scan did not find it loaded).
std::string scanHostDrivers(const HostDriver& wanted) {
    const std::string folder = tempFolder();
    if (folder.empty()) return "";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    platform::ChildSpec spec;
    spec.program = platform::fixedPath("system_profiler");
    spec.arguments = {"-xml", "SPExtensionsDataType"};
    spec.timeLimit = kScanTimeLimit;
    const platform::ChildResult run = platform::runChild(spec);
    if (!run.started || run.outputOverflowed) return "";
    const std::string plistPath = folder + "/system_profiler.plist";
    {
        std::ofstream out(plistPath, std::ios::binary | std::ios::trunc);
        out << run.standardOutput;
    }
    const auto list = platform::readXmlPlist(plistPath);
    std::filesystem::remove(plistPath, ec);
    if (!list || !list->is_array()) return "";

    std::string found;
    for (const json& element : *list) {
        auto items = element.is_object() ? element.find("_items") : element.end();
        if (!element.is_object() || items == element.end() || !items->is_array()) continue;
        for (const json& item : *items) {
            if (!item.is_object() || !item.contains("spext_bundleid") || !item.contains("version") ||
                !item.contains("spext_loaded"))
                continue;
            const std::string id = textAt(item, "spext_bundleid");
            const std::string version = settingText(item["version"]);
            if (textAt(item, "spext_loaded") != "spext_yes") continue;
            for (const HostDriver& driver : kHostDrivers) {
                if (id != driver.bundleId) continue;
                std::ofstream(folder + "/" + driver.cacheName, std::ios::binary | std::ios::trunc)
                    << id << ':' << version;
                if (std::string_view(driver.bundleId) == wanted.bundleId) found = version;
            }
        }
    }
    return found;
}

uint32_t hostDriverVersion(char* version, const HostDriver& driver) {
    if (!version) return 1;
    std::string found = cachedVersion(tempFolder(), driver);
    if (found.empty()) found = scanHostDrivers(driver);
    if (!found.empty()) copyCut(version, OBJCBRIDGE_VERSION_SIZE, found);
    return version[0] ? 0 : 1;
}

uint32_t driverKitVersion(char* version, const char* identifier) {
    const auto db = platform::readXmlPlist(platform::fixedPath("system_extensions_db"));
    if (!db || !db->is_object()) return 1;
    auto extensions = db->find("extensions");
    if (extensions == db->end() || !extensions->is_array() || extensions->empty()) return 1;
    const json* chosen = nullptr;
    for (const json& entry : *extensions) {
        if (!entry.is_object() || textAt(entry, "identifier") != identifier) continue;
        const std::string state = textAt(entry, "state");
        if (state == "activated_enabled" || state == "activated_waiting_for_user") {
            chosen = &entry;
            break;
        }
        chosen = &entry;  // the last one, unless an active one comes
    }
    if (!chosen || textAt(*chosen, "state") != "activated_enabled") return 1;
    auto bundle = chosen->find("bundleVersion");
    if (bundle == chosen->end() || !bundle->is_object()) return 1;
    const std::string found = textAt(*bundle, "CFBundleShortVersionString");
    if (found.empty() || !version) return 1;
    copyCut(version, OBJCBRIDGE_VERSION_SIZE, found);
    return 0;
}

}  // namespace
}  // namespace tidecore::bridge

using namespace tidecore::bridge;

extern "C" {

uint32_t objcbridge_getTBHostDriver(char* version) {
    return tidecore::cBoundary([&] { return hostDriverVersion(version, kRaidDriver); });
}

uint32_t objcbridge_getTBHostDriverPro(char* version) {
    return tidecore::cBoundary([&] { return hostDriverVersion(version, kSasDriver); });
}

uint32_t objcbridge_getTBHostDriverBySystemProfiler(char* version) {
    return tidecore::cBoundary([&]() -> uint32_t {
        const std::string found = scanHostDrivers(kRaidDriver);
        if (version && !found.empty()) copyCut(version, OBJCBRIDGE_VERSION_SIZE, found);
        return 0;
    });
}

uint32_t objcbridge_getTBDriverKitVersion(char* version) {
    return tidecore::cBoundary([&] { return driverKitVersion(version, "com.corvane.driverkit.veltrix"); });
}

uint32_t objcbridge_getTBDriverKitProVersion(char* version) {
    return tidecore::cBoundary([&] { return driverKitVersion(version, "com.corvane.driverkit.veltrixpro"); });
}

}  // extern "C"
