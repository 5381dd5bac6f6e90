// The appliance client against the test appliance, with the host's volumes
// simulated: the volume table behind the volume services, the mount tool
// double printing it, and the share root in the test's folder.
#pragma once

#include "appliance/access/tests/appliance_client_fixture.h"
#include "platform/fixed_paths.h"
#include "platform/time/clock.h"
#include "testing/appliance/appliance_state.h"
#include "testing/volumes/simulated_volumes.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace volumes_test {

using appliance_client_test::kWwn;
using nlohmann::json;
using testing_support::CannedReply;
using testing_support::SimulatedVolumes;
namespace fs = std::filesystem;

class VolumesTest : public appliance_client_test::ApplianceClientTest {
protected:
    void SetUp() override {
        ApplianceClientTest::SetUp();
        if (IsSkipped()) return;
        root = (root_ / "Volumes").string();
        fs::create_directories(root);
        platform::setFixedPath("volumes", root);
        volumes = SimulatedVolumes::install((root_ / "volume-table.json").string(),
                                            CORVANE_BINARY_DIR "/testing/programs/corvane_mount_double");
        client->setClock(clock);
        offer("nas_user_perm_list", json::array());
        offer("th3_dev_list", json::array());
        offer("usb_dev_list", json::array());
        offer("stor_nas_list", json::array());
    }
    void TearDown() override {
        if (volumes) volumes->uninstall();
        platform::setFixedPath("volumes", "");
        ApplianceClientTest::TearDown();
    }

    // The appliance lists LIST as the body's "data" of SERVICE.
    void offer(const std::string& service, const json& list) {
        appliance.setServiceReply(service, CannedReply::json({{"result", 0}, {"data", list}}));
    }
    // An entry with a session, a portal at the test appliance and RECORDS.
    void storeMountEntry(const std::vector<json>& records, const json& extra = json::object()) {
        json fields = {{"portals", json::array({{{"ip_addr", appliance.host()}, {"linkspeed", "1000"}}})},
                       {"mount_volume", json(records)}};
        fields.update(extra);
        storeEntry(fields);
    }
    json storedRecords() { return storedEntry().value("mount_volume", json::array()); }
    // The stored record of ID and TYPE, or null.
    json storedRecord(int id, const std::string& type) {
        for (const json& r : storedRecords())
            if (r.value("id", json(-1)) == id && r.value("type", "") == type) return r;
        return nullptr;
    }
    // A share of the test appliance mounted as another program would.
    std::string mountFromOutside(const std::string& share, const std::string& user = "admin") {
        const std::string path = root + "/" + share;
        fs::create_directories(path);
        volumes->addRow({"//" + user + "@" + appliance.host() + "/" + share, path, "smbfs", "nodev, nosuid"});
        return path;
    }
    std::string logText() const {
        std::ifstream in(logPath());
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string root;
    platform::ManualClock clock;
    std::shared_ptr<SimulatedVolumes> volumes;
};

// VolumesTest with the appliance's own storage behind its services, and a
// session logged in.
class ApplianceStateTest : public VolumesTest {
protected:
    void SetUp() override {
        VolumesTest::SetUp();
        if (IsSkipped()) return;
        state = std::make_unique<testing_support::ApplianceState>(appliance);
        client->setClock(platform::systemClock());
        storeMountEntry({});
        ASSERT_EQ(client->loginNAS({{"wwn", kWwn}})["result"], 0);
        appliance.clearRequests();
    }
    // The body of the last request of SERVICE; null when none came.
    json lastBody(const std::string& service) const {
        const auto requests = appliance.requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->service() == service) return it->json();
        return nullptr;
    }
    // How often the log holds TEXT.
    std::size_t logCount(const std::string& text) const {
        const std::string log = logText();
        std::size_t n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    std::unique_ptr<testing_support::ApplianceState> state;
};

// A stored record of the mount list.
inline json record(int id, const std::string& type, const std::string& name, const json& extra = json::object()) {
    const bool folder = type.find("Folder") != std::string::npos;
    json r = {{"id", id},          {"type", type},       {"folder_name", folder ? name : ""},
              {"vol_name", folder ? "Vol1" : name},   {"url", ""},          {"mount_point", ""},
              {"mount_status", 0}, {"auto_mount", 0},    {"pin", 0},
              {"newest", 0}};
    r.update(extra);
    return r;
}

}  // namespace volumes_test
