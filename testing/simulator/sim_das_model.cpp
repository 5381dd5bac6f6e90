/*
 * Turns the "das" object of a model into a SimDasModel and builds the host's registry tree from
 * it. parseDasModel does all the checking and reports a bad value as a SimFieldError that carries
 * its path, such as das.units[1].serial. dasHostTree checks nothing itself and trusts the model it
 * is handed, so rules between fields belong in the parser. Nodes are moved into their parents, so
 * each subtree has to be complete before it is attached.
 */
#include "testing/simulator/sim_das_model.h"

#include <set>

#include "testing/simulator/sim_record.h"

namespace testing_support {
namespace {

using platform::devices::RegistryNode;

constexpr const char* kSerialProperty = "INQUIRY Unit Serial Number";

// A missing key and a value of the wrong type both raise a json exception, which is rethrown under
// the field's path. Calling this without a contains() test therefore makes the key mandatory.
template <typename T>
T valueOf(const nlohmann::json& j, const char* key, const std::string& field) {
    try {
        return j.at(key).get<T>();
    } catch (const nlohmann::json::exception& e) {
        throw SimFieldError(field, e.what());
    }
}

// An empty name falls back to the class name, so only nodes with a name of their own need to pass
// one.
RegistryNode node(const std::string& className, std::string name = {},
                  std::map<std::string, std::string> properties = {}) {
    return {className, name.empty() ? className : std::move(name), std::move(properties), {}};
}

// Each node of CHAIN attached below the one before it; the first is returned.
RegistryNode chained(std::vector<RegistryNode> chain) {
    // Runs from the tail so that a node already holds its descendants when it is moved: for A, B,
    // C, first C goes into B, then B into A. The chain must hold at least one node.
    for (size_t i = chain.size() - 1; i > 0; --i) chain[i - 1].children.push_back(std::move(chain[i]));
    return std::move(chain.front());
}

}  // namespace

SimDasModel parseDasModel(const nlohmann::json& j) {
    if (!j.is_object()) throw SimFieldError("das", "expects an object");
    static const std::set<std::string> known{"hostDriver", "product", "units"};
    static const std::set<std::string> unitKeys{"lun", "serial", "disk", "partitions"};
    for (const auto& [k, v] : j.items())
        if (!known.count(k)) throw SimFieldError("das." + k, "unknown field of the DAS model");
    SimDasModel das;
    if (j.contains("hostDriver")) das.hostDriver = valueOf<std::string>(j, "hostDriver", "das.hostDriver");
    if (j.contains("product")) das.product = valueOf<std::string>(j, "product", "das.product");
    // A model without units is valid; the target then has no logical units below it.
    if (!j.contains("units")) return das;
    const auto& units = j.at("units");
    if (!units.is_array()) throw SimFieldError("das.units", "expects a list");
    std::set<uint64_t> luns;
    for (size_t i = 0; i < units.size(); ++i) {
        const std::string field = "das.units[" + std::to_string(i) + "]";
        const auto& u = units[i];
        if (!u.is_object()) throw SimFieldError(field, "a unit must be an object");
        for (const auto& [k, v] : u.items())
            if (!unitKeys.count(k)) throw SimFieldError(field + "." + k, "unknown field of a DAS unit");
        SimDasUnit unit;
        // A unit without a lun takes its list index. Defaults count as used numbers too: if unit 0
        // gives lun 1 and unit 1 gives none, unit 1 also gets 1 and is refused as a duplicate.
        unit.lun = u.contains("lun") ? valueOf<uint64_t>(u, "lun", field + ".lun") : i;
        if (!luns.insert(unit.lun).second) throw SimFieldError(field + ".lun", "given twice");
        unit.serial = valueOf<std::string>(u, "serial", field + ".serial");
        if (u.contains("disk")) unit.disk = valueOf<std::string>(u, "disk", field + ".disk");
        if (u.contains("partitions")) {
            unit.partitions = valueOf<std::vector<std::string>>(u, "partitions", field + ".partitions");
            // Partitions hang below the disk's media node, which exists only for a unit with a
            // disk. An empty list is accepted without one.
            if (unit.disk.empty() && !unit.partitions.empty())
                throw SimFieldError(field + ".partitions", "partitions need the unit's \"disk\"");
        }
        das.units.push_back(std::move(unit));
    }
    return das;
}

// Units appear in model order, and their lun is not written to any node.
RegistryNode dasHostTree(const SimDasModel& das, const std::string& targetSerial) {
    RegistryNode target = node("IOSCSITargetDevice", {}, {{kSerialProperty, targetSerial}});
    for (const SimDasUnit& unit : das.units) {
        std::vector<RegistryNode> chain = {
            node("IOSCSIHierarchicalLogicalUnit", {}, {{kSerialProperty, unit.serial}}),
            node("IOSCSIPeripheralDeviceNub", das.product),
            node("IOSCSIPeripheralDeviceType00"),
            node("IOBlockStorageServices"),
            node("IOBlockStorageDriver"),
        };
        // Without a disk the chain ends at the block storage driver. With a disk but no
        // partitions, the partition scheme node is still there, just without children.
        if (!unit.disk.empty()) {
            RegistryNode scheme = node("IOGUIDPartitionScheme");
            for (const std::string& partition : unit.partitions)
                scheme.children.push_back(node("IOMedia", partition, {{"BSD Name", partition}}));
            RegistryNode media = node("IOMedia", das.product + " Media", {{"BSD Name", unit.disk}});
            media.children.push_back(std::move(scheme));
            chain.push_back(std::move(media));
        }
        target.children.push_back(chained(std::move(chain)));
    }
    RegistryNode driver = node(das.hostDriver);
    driver.children.push_back(std::move(target));
    return driver;
}

}  // namespace testing_support
