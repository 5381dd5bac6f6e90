// A client on a registry in a temporary group folder, and the test appliance
// it talks to over real HTTPS inside a private network namespace.
#pragma once

#include "fernlink/fernlink_curl.h"
#include "appliance/access/trust_setting.h"
#include "fernlink/url_session.h"
#include "appliance/access/tests/registry_fixture.h"
#include "testing/appliance/test_appliance.h"
#include "testing/appliance/test_pki.h"
#include "testing/private_network.h"
#include "testing/process_state_guard.h"

#include <memory>
#include <string>

namespace appliance_client_test {

using nlohmann::json;
using testing_support::CannedReply;
using testing_support::RecordedRequest;
using testing_support::TestAppliance;

inline constexpr const char* kWwn = "2000001378AC0001";
inline constexpr const char* kLoginPath = "/service/dsuser/login";
inline constexpr const char* kServicePath = "/service/nasuserapi";

class ApplianceClientTest : public registry_test::RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        if (auto why = testing_support::enterPrivateNetwork(); !why.empty()) GTEST_SKIP() << why;
        fernlink::setCaFile(testing_support::testCaFile());
        appliance.addAccount("admin", "pw");
        ASSERT_EQ(appliance.start(), "");
        client = std::make_unique<Fernlink_Curl>(group_, logPath());
    }
    void TearDown() override {
        fernlink::UrlSession::setTimedWait({});
        RegistryTest::TearDown();
    }

    std::string logPath() const { return (root_ / "Fernlink.log").string(); }

    // An entry of kWwn on the appliance with a stored session; EXTRA's keys
    // are set over it (a null value removes the key).
    void storeEntry(const json& extra = json::object()) {
        json entry = client->subsysSetting().setDefaultSubsysData(kWwn);
        entry.update({{"ip", appliance.host()},
                      {"nas_user", "admin"},
                      {"nas_password", "pw"},
                      {"nas_token", "stale-token"},
                      {"nas_uid", "1001"},
                      {"nas_domain", "Local"}});
        for (const auto& [key, value] : extra.items()) {
            if (value.is_null())
                entry.erase(key);
            else
                entry[key] = value;
        }
        client->subsysSetting().setSubsysData(entry);
    }

    // The entry of kWwn as another object reads it from the file.
    json storedEntry() const {
        SubsysSetting reader(group_);
        return reader.getSubsysInfoFromWWN(kWwn).value_or(json());
    }

    std::size_t logins() const { return appliance.requestCount(kLoginPath); }
    std::size_t serviceRequests(const std::string& service) const {
        return appliance.requestCount(kServicePath, service);
    }
    std::string lastToken() const {
        auto tokens = appliance.issuedTokens();
        return tokens.empty() ? "" : tokens.back();
    }

    // The SLP waits and the environment a test changes are put back at its end.
    testing_support::ProcessStateGuard processState;
    TestAppliance appliance{"127.0.0.2"};
    std::unique_ptr<Fernlink_Curl> client;
};

}  // namespace appliance_client_test
