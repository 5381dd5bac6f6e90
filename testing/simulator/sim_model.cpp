/*
 * Turns a JSON model file into SimSubsystemModel values and refuses keys it does not know.
 * loadModelFile opens the file and hands the parsed JSON to parseModelFile, which calls
 * parseSubsystemModel for each subsystem. There an absent key leaves the struct's default in
 * place, while storage and direct-attached storage go to their own parsers. Field errors start as
 * SimFieldError and gain their place in the model inside simNamingErrors; loadModelFile then puts
 * the path in front.
 */
#include "testing/simulator/sim_model.h"

#include <fstream>
#include <set>

#include "testing/simulator/sim_layouts.h"

namespace testing_support {
namespace {

constexpr uint32_t kRaid5_50_1E = 1u << 3, kRaid6 = 1u << 4, kRaid60 = 1u << 20;

// Checks and collects the patches without applying them; the caller keeps the list in the model. A
// patch without "page" goes to page 0, and a refused one is reported under the field "patches".
std::vector<SimPatch> parsePatches(const nlohmann::json& j) {
    std::vector<SimPatch> out;
    if (!j.is_array()) throw SimFieldError("patches", "expects a list");
    for (const auto& p : j) {
        try {
            auto [offset, bytes] = parseBytesPatch(p);
            const auto page = p.find("page");
            if (page != p.end() && !page->is_number_integer()) throw std::invalid_argument("\"page\" must be a number");
            out.push_back({page != p.end() ? page->get<int>() : 0, offset, std::move(bytes)});
        } catch (const std::invalid_argument& e) {
            throw SimFieldError("patches", e.what());
        }
    }
    return out;
}

// Leaves FIELD untouched when the key is absent, so the struct's default survives. A value of the
// wrong JSON type, null included, is refused under the key's name.
template <typename T>
void take(const nlohmann::json& j, const char* key, T& field) {
    if (j.contains(key)) {
        try {
            field = j.at(key).get<T>();
        } catch (const nlohmann::json::exception& e) {
            throw SimFieldError(key, e.what());
        }
    }
}

}  // namespace

SimControllerModel::SimControllerModel(uint16_t id)
    : object{&kSimControllerPage0, &kSimControllerPage1, &kSimControllerPage2, &kSimControllerSettings} {
    object.derive("id", id);
    // Goes to the single record, since object.derive would put the same number into every record
    // that has a "page" field. Page 0 needs nothing, as records start zeroed.
    object.record(kSimControllerPage1).derive("page", 1);
    object.record(kSimControllerPage2).derive("page", 2);
    const std::pair<const char*, int64_t> defaults[] = {
        {"productId", 0x43D3},
        {"type", 1},
        {"hostPorts", 4},
        {"pageItems", 3},
        {"raidStatus", 1},
        {"hostInterface", 0x1},
        {"maxLogicalDrives", 32},
        {"maxDiskArrays", 16},
        {"maxSpares", 8},
        {"firstSpareId", 100},
        {"lastSpareId", 107},
        {"maxDrivesPerArray", 32},
        {"maxLogicalDrivesPerArray", 8},
        {"maxAxles", 16},
        {"maxRaid5AxleDrives", 16},
        {"maxRaid6AxleDrives", 16},
        {"maxArrayListWords", 4},
        {"maxArraysPerSpare", 4},
        {"maxPhysicalDrives", 64},
        {"raidLevels", kRaid5_50_1E | kRaid6 | kRaid60},
        {"stripeSizes", 0x3F8},  // every stripe size from 128 to 8192
    };
    // Derived values do not count as given, so a model file or a test can still replace them with
    // set. A name that no record carries is skipped without an error.
    for (auto [name, value] : defaults) object.derive(name, value);
}

SimSubsystemModel parseSubsystemModel(const nlohmann::json& j) {
    if (!j.is_object()) throw SimModelError("subsystem: a subsystem model must be an object");
    SimSubsystemModel m;
    const std::string where = "subsystem" + (j.contains("serial") ? " " + j.at("serial").dump() : std::string());
    simNamingErrors(where, [&] {
        static const std::set<std::string> known{"kind", "vendor", "product", "revision", "model", "serial", "wwn",
                                                 "chain", "pathsPerController", "usbBridge", "peripheralType",
                                                 "usbVendorName", "usbProductName", "deviceTime",
                                                 "configLock", "controllers", "patches", "storage", "das"};
        // Runs before the fields are read, so a misspelt key stops the parse instead of quietly
        // leaving a default in place.
        for (const auto& [k, v] : j.items())
            if (!known.count(k)) throw SimFieldError(k, "unknown field of a subsystem");
        if (j.contains("kind")) {
            auto kind = j.at("kind").get<std::string>();
            if (kind == "subsystem") m.kind = platform::devices::TargetKind::Subsystem;
            else if (kind == "hba") m.kind = platform::devices::TargetKind::HostAdapter;
            else throw SimFieldError("kind", "must be \"subsystem\" or \"hba\"");
        }
        take(j, "vendor", m.vendor);
        take(j, "product", m.product);
        take(j, "revision", m.revision);
        take(j, "model", m.modelText);
        take(j, "serial", m.serial);
        take(j, "chain", m.chain);
        take(j, "pathsPerController", m.pathsPerController);
        take(j, "usbBridge", m.usbBridge);
        take(j, "peripheralType", m.peripheralType);
        // True when exactly one of the two is present, and the error names the absent one: with
        // only "usbVendorName" the message is about "usbProductName".
        if (j.contains("usbVendorName") != j.contains("usbProductName"))
            throw SimFieldError(j.contains("usbVendorName") ? "usbProductName" : "usbVendorName",
                                "a USB device needs both its vendor and its product name");
        if (j.contains("usbVendorName")) {
            m.usbDevice.emplace();
            take(j, "usbVendorName", m.usbDevice->vendorName);
            take(j, "usbProductName", m.usbDevice->productName);
        }
        take(j, "deviceTime", m.deviceTime);
        take(j, "configLock", m.configLock);
        if (j.contains("wwn")) {
            std::vector<uint8_t> bytes;
            try {
                bytes = parseHex(j.at("wwn").get<std::string>(), "\"wwn\"");
            } catch (const std::invalid_argument& e) {
                throw SimFieldError("wwn", e.what());
            }
            // Eight bytes fill m.wwn exactly; more would make the copy below run past the array.
            if (bytes.size() != 8) throw SimFieldError("wwn", "must be 16 hex digits");
            std::copy(bytes.begin(), bytes.end(), m.wwn.begin());
        }
        if (m.pathsPerController == 0) throw SimFieldError("pathsPerController", "must be at least 1");
        if (j.contains("patches")) m.patches = parsePatches(j.at("patches"));
        if (j.contains("das")) m.das = parseDasModel(j.at("das"));
    });
    if (j.contains("controllers")) {
        // A default subsystem already holds one controller, which a given list replaces rather
        // than extends.
        m.controllers.clear();
        uint16_t next = 0;
        std::set<uint16_t> seen;
        const auto& list = j.at("controllers");
        if (!list.is_array()) throw SimModelError(where + ": field \"controllers\": expects a list");
        for (size_t i = 0; i < list.size(); ++i) {
            const auto& c = list[i];
            // contains() is false for a value that is not an object, so the label can be built
            // before the check inside has run.
            simNamingErrors(where + ": controllers[" + std::to_string(i) + "]" + (c.contains("id") ? " (id " + c.at("id").dump() + ")" : ""), [&] {
                if (!c.is_object()) throw SimFieldError("", "a record must be an object");
                SimControllerModel probe;
                // The probe reads the id by the field's own rules, hex text such as "0x10"
                // included, before the real controller is built with it. The loop below sets it
                // again, which marks it as given.
                if (c.contains("id")) probe.set("id", c.at("id"));
                SimControllerModel ctrl(c.contains("id") ? probe.id() : next);
                for (const auto& [k, v] : c.items()) {
                    if (k == "patches") ctrl.patches = parsePatches(v);
                    else ctrl.set(k, v);
                }
                if (!seen.insert(ctrl.id()).second) throw SimFieldError("id", "id " + std::to_string(ctrl.id()) + " given twice");
                // A controller without an id takes the one after its predecessor: [{"id": 4}, {}]
                // gives 4 and 5. After 65535 comes 0.
                next = static_cast<uint16_t>(ctrl.id() + 1);
                m.controllers.push_back(std::move(ctrl));
            });
        }
        if (m.controllers.empty()) throw SimModelError(where + ": field \"controllers\": needs at least one controller");
    }
    if (j.contains("storage")) simNamingErrors(where, [&] { m.storage = parseStorageModel(j.at("storage")); });
    // Comes last because the count is known only once the list is read. A controller that was
    // given its own "controllers" value keeps it.
    for (auto& c : m.controllers) c.object.derive("controllers", static_cast<int64_t>(m.controllers.size()));
    return m;
}

std::vector<SimSubsystemModel> parseModelFile(const nlohmann::json& j) {
    std::vector<SimSubsystemModel> out;
    // Beside its subsystems, a model file may hold PCIe switches ("pciBridges",
    // read by parseSwitchModels).
    if (j.is_object() && (j.contains("subsystems") || j.contains("pciBridges"))) {
        // count() is 0 or 1 for a key, so the sum equals the size only when no other key is there:
        // both keys plus a "serial" give 3 against 2.
        if (j.size() != j.count("subsystems") + j.count("pciBridges"))
            throw SimModelError("a model file with \"subsystems\" holds nothing else but \"pciBridges\"");
        for (const auto& s : j.value("subsystems", nlohmann::json::array())) out.push_back(parseSubsystemModel(s));
        // Subsystems that leave out "serial" share the default one, so in a file with several at
        // most one may omit it.
        std::set<std::string> serials;
        for (const auto& s : out)
            if (!serials.insert(s.serial).second)
                throw SimModelError("subsystem \"" + s.serial + "\": field \"serial\": given twice");
    } else {
        out.push_back(parseSubsystemModel(j));
    }
    return out;
}

std::vector<SimSubsystemModel> loadModelFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw SimModelError("model file " + path + ": cannot be opened");
    nlohmann::json j;
    try {
        in >> j;
    } catch (const nlohmann::json::exception& e) {
        throw SimModelError("model file " + path + ": " + e.what());
    }
    try {
        return parseModelFile(j);
    } catch (const SimModelError& e) {
        throw SimModelError("model file " + path + ": " + e.what());
    }
}

}  // namespace testing_support
