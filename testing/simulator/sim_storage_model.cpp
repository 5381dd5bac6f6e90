#include "testing/simulator/sim_storage_model.h"

#include <cstdint>
#include <stdexcept>

namespace testing_support {

SimStorageModel SimStorageModel::standard() {
    SimStorageModel s;
    for (uint16_t i = 0; i < 5; ++i) {
        SimPhysicalDrive d;
        d.id = i;
        d.serial = "SIMPD" + std::to_string(i);
        if (i < 3) {
            d.array = 0;
            d.sequence = i;
        }
        s.drives.push_back(d);
    }
    s.arrays.push_back({0, "SimArray0"});
    s.logicalDrives.push_back({0, 0, 5, 2 * 1953525168ull, "SimLD0"});
    s.spares.push_back({100, 3, kSimSpareGlobal, {}});
    s.enclosures.push_back({});
    return s;
}

SimStorageModel parseStorageModel(const nlohmann::json& j) {
    SimStorageModel s;
    try {
        for (const auto& d : j.value("physicalDrives", nlohmann::json::array())) {
            SimPhysicalDrive pd;
            pd.id = d.at("id").get<uint16_t>();
            pd.array = d.value("array", kSimNoArray);
            pd.sequence = d.value("sequence", uint16_t{0});
            pd.type = d.value("type", pd.type);
            pd.sectors = d.value("sectors", pd.sectors);
            pd.model = d.value("model", pd.model);
            pd.serial = d.value("serial", "SIMPD" + std::to_string(pd.id));
            s.drives.push_back(pd);
        }
        for (const auto& a : j.value("diskArrays", nlohmann::json::array()))
            s.arrays.push_back({a.at("id").get<uint16_t>(), a.value("name", std::string())});
        for (const auto& l : j.value("logicalDrives", nlohmann::json::array()))
            s.logicalDrives.push_back({l.at("id").get<uint16_t>(), l.value("array", uint16_t{0}),
                                       l.value("raidLevel", uint8_t{5}), l.value("sectors", uint64_t{0}),
                                       l.value("name", std::string())});
        for (const auto& p : j.value("spares", nlohmann::json::array()))
            s.spares.push_back({p.at("id").get<uint16_t>(), p.at("drive").get<uint16_t>(),
                                p.value("type", kSimSpareGlobal), p.value("arrays", std::vector<uint32_t>{})});
        for (const auto& e : j.value("enclosures", nlohmann::json::array())) {
            SimEnclosure enc;
            enc.id = e.value("id", uint16_t{0});
            enc.fans = e.value("fans", enc.fans);
            enc.powerSupplies = e.value("powerSupplies", enc.powerSupplies);
            enc.slots = e.value("slots", enc.slots);
            s.enclosures.push_back(enc);
        }
        const auto sessions = j.value("iscsiSessions", nlohmann::json::object());
        for (const auto& [port, count] : sessions.items()) {
            const unsigned long number = std::stoul(port);
            if (number > UINT8_MAX) throw std::out_of_range("iSCSI port " + port);
            s.iscsiSessions[static_cast<uint8_t>(number)] = count.get<unsigned>();
        }
    } catch (const std::exception& e) {
        throw std::invalid_argument(std::string("storage model: ") + e.what());
    }
    return s;
}

}  // namespace testing_support
