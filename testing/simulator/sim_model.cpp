#include "testing/simulator/sim_model.h"

#include <fstream>
#include <stdexcept>

namespace testing_support {
namespace {

std::vector<uint8_t> parseHex(const std::string& text, const char* key) {
    if (text.size() % 2 != 0) throw std::invalid_argument(std::string("odd hex length in ") + key);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size(); i += 2) {
        size_t used = 0;
        unsigned v = 0;
        try {
            v = std::stoul(text.substr(i, 2), &used, 16);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != 2) throw std::invalid_argument(std::string("bad hex digits in ") + key);
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

std::vector<SimPatch> parsePatches(const nlohmann::json& j) {
    std::vector<SimPatch> out;
    for (const auto& p : j) {
        SimPatch patch;
        patch.page = p.value("page", 0);
        patch.offset = p.at("offset").get<size_t>();
        patch.bytes = parseHex(p.at("hex").get<std::string>(), "patches");
        out.push_back(std::move(patch));
    }
    return out;
}

template <typename T>
void take(const nlohmann::json& j, const char* key, T& field) {
    if (j.contains(key)) field = j.at(key).get<T>();
}

}  // namespace

SimControllerTraits::SimControllerTraits() {
    features.fb_u32HostInterface = 0x1;
    features.fb_u32RaidLevels = FEATURE_RAID_5_50_1E | FEATURE_RAID_6 | FEATURE_RAID_60;
    features.fb_u16StripeSizes = 0x3F8;  // every stripe size from 128 to 8192
    capabilities.fc_u16MaxLogDrv = 32;
    capabilities.fc_u16MaxDiskArray = 16;
    capabilities.fc_u16MaxSpare = 8;
    capabilities.fc_u16FirstSpareId = 100;
    capabilities.fc_u16LastSpareId = 107;
    capabilities.fc_u16MaxPhyDrvPerArray = 32;
    capabilities.fc_u16MaxLogDrvPerArray = 8;
    capabilities.fc_u16MaxAxles = 16;
    capabilities.fc_u16MaxRaid5AxleDrives = 16;
    capabilities.fc_u16MaxRaid6AxleDrives = 16;
    capabilities.fc_u16MaxArrayListWords = 4;
    capabilities.fc_u16MaxArraysPerSpare = 4;
    capabilities.fc_u16MaxPhyDrv = 64;
    capabilities.fc_u8NumHostPorts = 4;
    capabilities.fc_u8CtrlPageItems = 3;
}

SimSubsystemModel parseSubsystemModel(const nlohmann::json& j) {
    if (!j.is_object()) throw std::invalid_argument("a subsystem model must be an object");
    SimSubsystemModel m;
    try {
        if (j.contains("kind")) {
            auto kind = j.at("kind").get<std::string>();
            if (kind == "subsystem") m.kind = platform::devices::TargetKind::Subsystem;
            else if (kind == "hba") m.kind = platform::devices::TargetKind::HostAdapter;
            else throw std::invalid_argument("kind must be \"subsystem\" or \"hba\"");
        }
        take(j, "vendor", m.vendor);
        take(j, "product", m.product);
        take(j, "revision", m.revision);
        take(j, "model", m.modelText);
        take(j, "serial", m.serial);
        take(j, "chain", m.chain);
        take(j, "pathsPerController", m.pathsPerController);
        take(j, "usbBridge", m.usbBridge);
        take(j, "deviceTime", m.deviceTime);
        if (j.contains("wwn")) {
            auto bytes = parseHex(j.at("wwn").get<std::string>(), "wwn");
            if (bytes.size() != 8) throw std::invalid_argument("wwn must be 16 hex digits");
            std::copy(bytes.begin(), bytes.end(), m.wwn.begin());
        }
        if (j.contains("controllers")) {
            m.controllers.clear();
            uint16_t next = 0;
            for (const auto& c : j.at("controllers")) {
                SimControllerModel ctrl;
                ctrl.id = c.value("id", next);
                take(c, "productId", ctrl.productId);
                if (c.contains("patches")) ctrl.patches = parsePatches(c.at("patches"));
                next = static_cast<uint16_t>(ctrl.id + 1);
                m.controllers.push_back(std::move(ctrl));
            }
        }
        if (j.contains("patches")) m.patches = parsePatches(j.at("patches"));
        if (j.contains("storage")) m.storage = parseStorageModel(j.at("storage"));
    } catch (const nlohmann::json::exception& e) {
        throw std::invalid_argument(std::string("subsystem model: ") + e.what());
    }
    if (m.controllers.empty()) throw std::invalid_argument("a subsystem needs at least one controller");
    if (m.pathsPerController == 0) throw std::invalid_argument("pathsPerController must be at least 1");
    m.raw = j;
    return m;
}

std::vector<SimSubsystemModel> parseModelFile(const nlohmann::json& j) {
    std::vector<SimSubsystemModel> out;
    if (j.is_object() && j.contains("subsystems")) {
        for (const auto& s : j.at("subsystems")) out.push_back(parseSubsystemModel(s));
    } else {
        out.push_back(parseSubsystemModel(j));
    }
    return out;
}

std::vector<SimSubsystemModel> loadModelFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::invalid_argument("cannot open model file " + path);
    nlohmann::json j;
    try {
        in >> j;
    } catch (const nlohmann::json::exception& e) {
        throw std::invalid_argument("model file " + path + ": " + e.what());
    }
    return parseModelFile(j);
}

}  // namespace testing_support
