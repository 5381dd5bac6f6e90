// The host's DAS units: the maker's storage units in the host's device tree
// below its SAS/Thunderbolt host driver, with their serial numbers, whole
// disks and partitions.
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"
#include "platform/devices/registry_entries.h"
#include "platform/files/bundle_info.h"

#include <set>

using nlohmann::json;
using platform::devices::DeviceTree;
using platform::devices::RegistryEntry;

namespace {

constexpr const char* kSerialProperty = "INQUIRY Unit Serial Number";
constexpr const char* kBsdNameProperty = "BSD Name";
constexpr const char* kTargetClass = "IOSCSITargetDevice";

// The first 15 characters of a serial that are plain ASCII, for the log.
std::string serialForLog(const std::string& serial) {
    std::string shown;
    for (char c : serial) {
        if (shown.size() == 15 || static_cast<unsigned char>(c) > 0x7F) break;
        shown += c;
    }
    return shown;
}

// The product text that the peripheral nub of the maker's units is named after.
std::string productText() {
    const auto vendor = platform::bundleInfoString("Vender name");
    return vendor && *vendor == "TESSALY" ? "TESSALY" : "Corvane VeltrixPro";
}

}  // namespace

int Fernlink_Curl::checkIsVeltrixProDevice(const RegistryEntry& entry) {
    const RegistryEntry* parent = &entry;
    for (int level = 0; level < 3; ++level) {
        parent = parent->parent();
        if (parent == nullptr) break;
        if (parent->name() == "CorvaneSASTB") return 0;
    }
    return 1;
}

json Fernlink_Curl::getHostVeltrixProDASInfo(const RegistryEntry& entry) {
    const std::string product = productText();
    json info = json::object();
    const RegistryEntry* current = &entry;
    bool matched = false;
    // The partitions, each once by its BSD name, in the order they are found:
    // the deeper levels see the same entries again.
    std::vector<std::string> found;
    std::set<std::string> seen;
    for (int level = 0; level < 5 && current != nullptr; ++level) {
        const RegistryEntry* child = current->firstChild();
        if (child == nullptr) break;
        if (matched || child->name().find(product) != std::string::npos) {
            if (auto bsdName = child->searchProperty(kBsdNameProperty)) info["bsd_name"] = *bsdName;
            matched = true;
            for (const RegistryEntry* below : child->descendants())
                if (auto name = below->property(kBsdNameProperty); name && seen.insert(*name).second)
                    found.push_back(*name);
        }
        current = child;
    }
    // The whole disk is the unit itself, not one of its partitions.
    const std::string disk = info.value("bsd_name", "");
    json partitions = json::array();
    for (const std::string& name : found)
        if (name != disk) partitions.push_back({{"bsd_name", name}});
    info["partition_count"] = partitions.size();
    info["isSupported_filesystem"] = 1;
    info["PartitionObjects"] = std::move(partitions);

    const RegistryEntry* target = &entry;
    if (entry.name().find(kTargetClass) == std::string::npos)
        target = entry.parent() != nullptr && entry.parent()->name().find(kTargetClass) != std::string::npos
                     ? entry.parent()
                     : nullptr;
    if (target != nullptr)
        if (auto serial = target->property(kSerialProperty)) {
            iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "stringData = %s", serialForLog(*serial));
            info["target_device_sn"] = *serial;
        }
    return info;
}

namespace {

// The maker's units among the entries of CLASSNAME, each described; LABEL
// heads the debug lines ("" or "LUN0 ").
json unitWalk(const char* className, const std::string& label) {
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "%supdateVeltrixProDASList start", label);
    json units = json::array();
    const DeviceTree tree;
    for (const RegistryEntry* entry : tree.matching(className)) {
        if (Fernlink_Curl::checkIsVeltrixProDevice(*entry) != 0) continue;
        iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "%sioName = %s", label, entry->name());
        const auto serial = entry->property(kSerialProperty);
        if (!serial) continue;
        json unit = Fernlink_Curl::getHostVeltrixProDASInfo(*entry);
        unit["sn"] = *serial;
        iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "%sstringData = %s", label, serialForLog(*serial));
        units.push_back(std::move(unit));
    }
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "%supdateVeltrixProDASList end, retDASArray = %@", label, units);
    return units;
}

}  // namespace

json Fernlink_Curl::getHostVeltrixProDASListLUN0() { return unitWalk(kTargetClass, "LUN0 "); }

json Fernlink_Curl::getHostVeltrixProDASListLUN() { return unitWalk("IOSCSIHierarchicalLogicalUnit", ""); }

json Fernlink_Curl::getHostVeltrixProDASList() {
    json units = getHostVeltrixProDASListLUN0();
    for (json& unit : getHostVeltrixProDASListLUN()) units.push_back(std::move(unit));
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "getHostVeltrixProDASList end, retDASArray = %@", units);
    return units;
}
