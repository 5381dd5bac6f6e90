// The host's device tree as the device registry's targets show it: every
// target's entries (RegistryNode, from the host driver it hangs below down to
// its partitions) taken at one moment, with the walks a caller makes through
// them: entries of a class, parents, first children, own properties and
// searches below an entry.
//
//   platform::devices::DeviceTree tree;  // the process's registry, now
//   for (const RegistryEntry* unit : tree.matching("IOSCSITargetDevice"))
//       if (auto serial = unit->property("INQUIRY Unit Serial Number")) ...
//
// Entries live as long as their tree; nothing follows later arrivals or
// removals.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices/device_registry.h"

namespace platform::devices {

class RegistryEntry {
public:
    RegistryEntry(const RegistryNode& node, const RegistryEntry* parent);
    RegistryEntry(const RegistryEntry&) = delete;
    RegistryEntry& operator=(const RegistryEntry&) = delete;

    const std::string& className() const { return className_; }
    const std::string& name() const { return name_; }
    const std::map<std::string, std::string>& properties() const { return properties_; }
    // Nothing above the topmost entry of a target.
    const RegistryEntry* parent() const { return parent_; }
    // The first entry attached below this one; nothing for a leaf.
    const RegistryEntry* firstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
    const std::vector<std::unique_ptr<RegistryEntry>>& children() const { return children_; }

    // The entry's own property KEY.
    std::optional<std::string> property(const std::string& key) const;
    // KEY of this entry, else of the first entry below it that has it
    // (depth first, children in order).
    std::optional<std::string> searchProperty(const std::string& key) const;
    // Every entry below this one (not itself), depth first, each before its
    // children.
    std::vector<const RegistryEntry*> descendants() const;

private:
    void collect(std::vector<const RegistryEntry*>& into) const;

    std::string className_;
    std::string name_;
    std::map<std::string, std::string> properties_;
    const RegistryEntry* parent_;
    std::vector<std::unique_ptr<RegistryEntry>> children_;
};

class DeviceTree {
public:
    // The entries of REGISTRY's targets, in the order of its targets.
    explicit DeviceTree(const DeviceRegistry& registry = DeviceRegistry::instance());
    // The entries of ROOTS (for a caller that holds nodes of its own).
    explicit DeviceTree(const std::vector<RegistryNode>& roots);

    const std::vector<std::unique_ptr<RegistryEntry>>& roots() const { return roots_; }
    // Every entry of class CLASSNAME, target by target, depth first.
    std::vector<const RegistryEntry*> matching(const std::string& className) const;

private:
    std::vector<std::unique_ptr<RegistryEntry>> roots_;
};

}  // namespace platform::devices
