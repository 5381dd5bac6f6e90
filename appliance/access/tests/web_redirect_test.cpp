// The appliance's web pages opened with the stored session, the host's
// identity and its language.
#include "appliance/access/tests/appliance_client_fixture.h"

#include "platform/fixed_paths.h"
#include "testing/fifo_capture.h"
#include "testing/file_text.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace appliance_client_test {
namespace {

class WebRedirectTest : public ApplianceClientTest {
protected:
    void SetUp() override {
        ApplianceClientTest::SetUp();
        if (IsSkipped()) return;
        opened = std::make_unique<testing_support::FifoCapture>(root_ / "opened");
        const std::string tool = (root_ / "opener").string();
        testing_support::writeFile(tool, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened->path().string() + "'\n");
        ::chmod(tool.c_str(), 0755);
        platform::setFixedPath("xdg_open", tool);
        ::setenv("LANGUAGE", "zh_CN", 1);
    }
    void TearDown() override {
        platform::setFixedPath("xdg_open", "");
        ::unsetenv("LANGUAGE");
        ApplianceClientTest::TearDown();
    }

    std::unique_ptr<testing_support::FifoCapture> opened;
};

// The token and the page are query values; the address is always the
// appliance's own https page.
TEST_F(WebRedirectTest, OpensTheAppliancePageWithTheEncodedSession) {
    storeEntry({{"nas_token", "a+b/c=d&e"}});
    const json reply = client->nasUserRedirect({{"wwn", kWwn}, {"redirectto", "/share?x=1&lang=fr#top"}});
    EXPECT_EQ(reply, (json{{"result", 0}, {"resultStr", "no error"}, {"data", json::array()}}));
    EXPECT_EQ(opened->next(), "https://" + appliance.host() +
                                  "/service/nasuserapi?nas_token=a%2Bb%2Fc%3Dd%26e"
                                  "&redirect_to=%2Fshare%3Fx%3D1%26lang%3Dfr%23top&lang=zh");
    EXPECT_TRUE(appliance.requests().empty());

    // Without a token it logs in first and opens the page with the new one;
    // without "redirectto" the page is the empty text.
    storeEntry({{"nas_token", nullptr}});
    ::setenv("LANGUAGE", "zh_TW", 1);
    EXPECT_EQ(client->nasUserRedirect({{"wwn", kWwn}})["result"], 0);
    EXPECT_EQ(logins(), 1u);
    EXPECT_EQ(opened->next(),
              "https://" + appliance.host() + "/service/nasuserapi?nas_token=" + lastToken() + "&redirect_to=&lang=en");

    const std::string log = readBytes(logPath());
    EXPECT_NE(log.find("========== nasUserRedirect end, retDict = "), std::string::npos);
    for (const std::string& token : {std::string("a+b/c=d&e"), std::string("a%2Bb"), lastToken()})
        EXPECT_EQ(log.find(token), std::string::npos) << token;
}

TEST_F(WebRedirectTest, RefusedCallsOpenNothing) {
    storeEntry();
    const json noData = json::array();
    EXPECT_EQ(client->nasUserRedirect({{"redirectto", "/x"}}),
              (json{{"result", 1026}, {"resultStr", ""}, {"data", noData}}));
    EXPECT_EQ(client->nasUserRedirect({{"wwn", ""}}), (json{{"result", 1026}, {"resultStr", ""}, {"data", noData}}));
    EXPECT_EQ(client->nasUserRedirect({{"wwn", "2000001378ACFFFF"}}),
              (json{{"result", 16384}, {"resultStr", ""}, {"data", noData}}));
    EXPECT_TRUE(appliance.requests().empty());
    // The first page the opener sees is the one of the call that went through.
    client->nasUserRedirect({{"wwn", kWwn}, {"redirectto", "/ok"}});
    const std::optional<std::string> first = opened->next();
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("redirect_to=%2Fok&"), std::string::npos) << *first;
}

TEST_F(WebRedirectTest, CurrentLangIsChineseOnlyForSimplifiedChinese) {
    const std::pair<const char*, const char*> table[] = {
        {"zh_CN", "zh"}, {"zh_SG:en", "zh"}, {"zh_TW", "en"}, {"zh_HK", "en"}, {"en_US", "en"}, {"fr_FR", "en"},
        {"en_US:zh_CN", "en"},
    };
    for (const auto& [language, code] : table) {
        ::setenv("LANGUAGE", language, 1);
        EXPECT_EQ(client->currentLang(), code) << language;
    }
    EXPECT_NE(readBytes(logPath()).find("urrent language = zh-Hans-CN"), std::string::npos);
}

TEST_F(WebRedirectTest, HostUserDataFromThePlatformIdentity) {
    testing_support::writeFile(root_ / "model", "MacBookPro18,3\n");
    testing_support::writeFile(root_ / "machine-id", "3d1219c7c4c5404aa1f6d2a48adfda4e\n");
    platform::setFixedPath("host_model", (root_ / "model").string());
    platform::setFixedPath("machine_id", (root_ / "machine-id").string());
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    const std::string gecos = me->pw_gecos ? me->pw_gecos : "";

    const json reply = client->getHostUserData();
    EXPECT_EQ(reply, (json{{"result", 0},
                           {"resultStr", "no error"},
                           {"data",
                            {{"macmodelname", "MacBookPro"},
                             {"username", me->pw_name},
                             {"fullname", gecos.substr(0, gecos.find(','))},
                             {"dev_id", "3D1219C7-C4C5-404A-A1F6-D2A48ADFDA4E"}}}}));

    // Sources that give nothing give empty texts.
    platform::setFixedPath("host_model", (root_ / "none").string());
    platform::setFixedPath("machine_id", (root_ / "none").string());
    const json bare = client->getHostUserData()["data"];
    EXPECT_EQ(bare["macmodelname"], "");
    EXPECT_EQ(bare["dev_id"], "");
    platform::setFixedPath("host_model", "");
    platform::setFixedPath("machine_id", "");
}

}  // namespace
}  // namespace appliance_client_test
