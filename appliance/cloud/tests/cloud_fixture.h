// A cloud client on a registry in a temporary group folder, the test
// appliance it talks to over real HTTPS (which answers the cloud services
// from its own table and the user records of its sessions), and the host's
// volumes simulated for the logouts' unmounts.
#pragma once

#include "appliance/volumes/tests/volumes_fixture.h"
#include "fernlink/fernlink_cloud.h"

#include <memory>
#include <string>

namespace cloud_test {

using appliance_client_test::kWwn;
using nlohmann::json;
using testing_support::CannedReply;
using testing_support::RecordedRequest;

inline constexpr const char* kServicePath = "/service/nasuserapi";
inline constexpr const char* kLoginPath = "/service/dsuser/login";

class CloudTest : public volumes_test::VolumesTest {
protected:
    void SetUp() override {
        VolumesTest::SetUp();
        if (IsSkipped()) return;
        client->setClock(platform::systemClock());
        appliance.answerUserRecords();
        cloud = std::make_unique<Fernlink_Cloud>(group_, logPath());
    }

    // An entry of kWwn with a stored session the appliance never issued
    // ("stale-token") and the identity of its user "admin"; EXTRA's keys are
    // set over it (a null value removes the key).
    void storeCloudEntry(const json& extra = json::object()) {
        json entry = cloud->subsysSetting()->setDefaultSubsysData(kWwn);
        entry.update({{"ip", appliance.host()},
                      {"nas_user", "admin"},
                      {"nas_password", "pw"},
                      {"nas_token", "stale-token"},
                      {"nas_uid", appliance.uidOf("admin")},
                      {"nas_domain", "Local"}});
        for (const auto& [key, value] : extra.items()) {
            if (value.is_null())
                entry.erase(key);
            else
                entry[key] = value;
        }
        cloud->subsysSetting()->setSubsysData(entry);
    }
    // The same entry with a token the appliance issued.
    void storeLoggedInEntry(const json& extra = json::object()) {
        storeCloudEntry(extra);
        ASSERT_EQ(cloud->loginNAS({{"wwn", kWwn}})["result"], 0);
        appliance.clearRequests();
    }

    std::vector<RecordedRequest> serviceCalls(const std::string& service) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : appliance.requests())
            if (r.path() == kServicePath && r.service() == service) out.push_back(r);
        return out;
    }
    std::size_t loginCount() const { return appliance.requestCount(kLoginPath); }
    std::size_t requestCount() const { return appliance.requests().size(); }

    std::unique_ptr<Fernlink_Cloud> cloud;
};

}  // namespace cloud_test
