#include "platform/devices/registry_entries.h"

#include "platform/devices/device_service_protocol.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace platform::devices;

struct NoBackend : DeviceBackend {
    PassThroughResult passThrough(uint64_t, uint64_t, const PassThroughRequest&) override { return {}; }
};

// driver > target (serial) > unit > media "disk4" > partitions disk4s1, disk4s2
RegistryNode sampleTree() {
    RegistryNode media{"IOMedia", "Media", {{"BSD Name", "disk4"}}, {}};
    media.children.push_back({"IOMedia", "p1", {{"BSD Name", "disk4s1"}}, {}});
    media.children.push_back({"IOMedia", "p2", {{"BSD Name", "disk4s2"}}, {}});
    RegistryNode unit{"IOSCSIHierarchicalLogicalUnit", "IOSCSIHierarchicalLogicalUnit", {}, {media}};
    RegistryNode target{"IOSCSITargetDevice", "IOSCSITargetDevice", {{"INQUIRY Unit Serial Number", "T-1"}}, {unit}};
    return {"HostDriver", "HostDriver", {}, {target}};
}

// The host tree crosses the device service's protocol as it is, and the
// tree of the registry's targets gives the walks: entries of a class, their
// parents and first children, own properties and searches below.
TEST(RegistryEntries, ATargetsHostTreeIsWalkedAsItWasPublished) {
    TargetInfo target;
    target.hostTree = sampleTree();
    const nlohmann::json wire = targetToJson(target);
    EXPECT_EQ(targetFromJson(wire).hostTree, target.hostTree);
    EXPECT_FALSE(targetFromJson(targetToJson(TargetInfo{})).hostTree);
    nlohmann::json bad = wire;
    bad["hostTree"]["properties"]["x"] = 5;  // a property is a text
    EXPECT_THROW(targetFromJson(bad), nlohmann::json::exception);

    DeviceRegistry registry;
    registry.publish(TargetInfo{}, std::make_shared<NoBackend>());  // shows no tree
    registry.publish(target, std::make_shared<NoBackend>());
    const DeviceTree tree(registry);
    ASSERT_EQ(tree.roots().size(), 1u);
    const auto units = tree.matching("IOSCSIHierarchicalLogicalUnit");
    ASSERT_EQ(units.size(), 1u);
    const RegistryEntry& unit = *units[0];
    ASSERT_NE(unit.parent(), nullptr);
    EXPECT_EQ(unit.parent()->property("INQUIRY Unit Serial Number"), "T-1");
    EXPECT_EQ(unit.parent()->parent()->parent(), nullptr);
    EXPECT_FALSE(unit.property("BSD Name"));
    EXPECT_EQ(unit.searchProperty("BSD Name"), "disk4");
    EXPECT_EQ(unit.firstChild()->firstChild()->name(), "p1");
    std::vector<std::string> below;
    for (const RegistryEntry* e : unit.descendants()) below.push_back(e->name());
    EXPECT_EQ(below, (std::vector<std::string>{"Media", "p1", "p2"}));
    EXPECT_EQ(tree.matching("IOMedia").size(), 3u);
}

}  // namespace
