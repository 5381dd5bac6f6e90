/*
 * Copies each target's host tree into linked entries and answers lookups by walking them depth
 * first. The trees are built whole by the constructors, topmost node first, and the walks only
 * read them and hand out plain pointers into them.
 */
#include "platform/devices/registry_entries.h"

namespace platform::devices {

// Children keep this entry's address as their parent, so an entry must stay where it was built: it
// sits behind a unique_ptr and cannot be copied.
RegistryEntry::RegistryEntry(const RegistryNode& node, const RegistryEntry* parent)
    : className_(node.className), name_(node.name), properties_(node.properties), parent_(parent) {
    children_.reserve(node.children.size());
    for (const RegistryNode& child : node.children) children_.push_back(std::make_unique<RegistryEntry>(child, this));
}

std::optional<std::string> RegistryEntry::property(const std::string& key) const {
    const auto found = properties_.find(key);
    if (found == properties_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> RegistryEntry::searchProperty(const std::string& key) const {
    // Presence decides, not content: an entry that holds the key with an empty text still ends the
    // search.
    if (auto own = property(key)) return own;
    for (const auto& child : children_)
        if (auto found = child->searchProperty(key)) return found;
    return std::nullopt;
}

void RegistryEntry::collect(std::vector<const RegistryEntry*>& into) const {
    for (const auto& child : children_) {
        into.push_back(child.get());
        child->collect(into);
    }
}

std::vector<const RegistryEntry*> RegistryEntry::descendants() const {
    std::vector<const RegistryEntry*> all;
    collect(all);
    return all;
}

namespace {

std::vector<RegistryNode> treesOf(const DeviceRegistry& registry) {
    std::vector<RegistryNode> roots;
    // A target without a host tree adds no root, so positions among the roots need not match
    // positions among the targets.
    for (TargetInfo& target : registry.targets())
        if (target.hostTree) roots.push_back(std::move(*target.hostTree));
    return roots;
}

}  // namespace

DeviceTree::DeviceTree(const DeviceRegistry& registry) : DeviceTree(treesOf(registry)) {}

DeviceTree::DeviceTree(const std::vector<RegistryNode>& roots) {
    roots_.reserve(roots.size());
    for (const RegistryNode& root : roots) roots_.push_back(std::make_unique<RegistryEntry>(root, nullptr));
}

std::vector<const RegistryEntry*> DeviceTree::matching(const std::string& className) const {
    std::vector<const RegistryEntry*> found;
    for (const auto& root : roots_) {
        if (root->className() == className) found.push_back(root.get());
        // descendants() leaves out the entry it starts from, hence the separate test of the root
        // above.
        for (const RegistryEntry* entry : root->descendants())
            if (entry->className() == className) found.push_back(entry);
    }
    return found;
}

}  // namespace platform::devices
