#include "appliance/volumes/tests/volumes_fixture.h"

namespace volumes_test {
namespace {

class ShareUnmountTest : public VolumesTest {
protected:
    void SetUp() override {
        VolumesTest::SetUp();
        if (IsSkipped()) return;
        client->setClock(platform::systemClock());
    }
    void folders(const std::vector<std::string>& names) {
        json list = json::array();
        for (std::size_t i = 0; i < names.size(); ++i)
            list.push_back({{"id", i + 1}, {"foldername", names[i]}, {"fullpath", "/share/Vol1/" + names[i]}});
        offer("nas_user_perm_list", list);
    }
    json mount(int id) { return client->mountNASVolume({{"wwn", kWwn}, {"id", id}, {"type", "NASFolder"}}); }
    json unmount(int id) { return client->unmountNASVolume({{"wwn", kWwn}, {"id", id}, {"type", "NASFolder"}}); }
    // The rows of the table that are shares of the test appliance.
    std::size_t applianceRows() {
        std::size_t n = 0;
        for (const auto& row : volumes->rows()) n += row.source.find(appliance.host()) != std::string::npos;
        return n;
    }
};

// A logout unmounts every share of the appliance first, then forgets the
// session; with "account_login" "yes" the user name stays.
TEST_F(ShareUnmountTest, LogoutUnmountsEverythingOfTheApplianceAndForgetsTheSession) {
    for (const char* accountLogin : {"no", "yes"}) {
        SCOPED_TRACE(accountLogin);
        folders({"Media", "Docs"});
        storeMountEntry({record(1, "NASFolder", "Media"), record(2, "NASFolder", "Docs")},
                        {{"account_login", accountLogin}, {"auto_login", "yes"}, {"nas_token", "t"}});
        ASSERT_EQ(mount(1)["result"], 0);
        ASSERT_EQ(mount(2)["result"], 0);
        ASSERT_EQ(applianceRows(), 2u);

        const json reply = client->logout({{"wwn", kWwn}});

        EXPECT_EQ(reply["result"], 0) << reply.dump();
        ASSERT_EQ(reply["data"].size(), 2u);
        for (const json& handled : reply["data"]) EXPECT_EQ(handled["mount_status"], 0);
        EXPECT_EQ(applianceRows(), 0u);
        const json stored = storedEntry();
        EXPECT_EQ(stored["mount_volume"], json::array());
        for (const char* key : {"nas_token", "nas_password", "nas_domain", "nas_uid"}) EXPECT_EQ(stored[key], "") << key;
        EXPECT_EQ(stored["auto_login"], "no");
        EXPECT_EQ(stored["nas_user"], std::string(accountLogin) == "yes" ? "admin" : "");
        EXPECT_EQ(stored["account_login"], accountLogin);
    }
}

TEST_F(ShareUnmountTest, LogoutRefusesAWrongUserOrAMissingSession) {
    storeMountEntry({record(1, "NASFolder", "Media")});
    const json before = storedEntry();
    const struct {
        json input;
        int result;
    } cases[] = {
        {{{"wwn", kWwn}, {"username", "other"}}, 1026},
        {{{"username", "admin"}}, 1026},
        {{{"wwn", "2000001378AC00FF"}}, 16384},
    };
    for (const auto& c : cases) EXPECT_EQ(client->logout(c.input)["result"], c.result) << c.input.dump();
    EXPECT_EQ(storedEntry(), before);
    storeMountEntry({record(1, "NASFolder", "Media")}, {{"nas_user", ""}});
    EXPECT_EQ(client->logout({{"wwn", kWwn}})["result"], 1026);
}

// One share unmounted and ejected: its automatic mount goes off; a refusal
// keeps it mounted and answers 200707; a share not mounted is left alone.
TEST_F(ShareUnmountTest, UnmountOneShare) {
    folders({"Media", "Docs", "Idle"});
    storeMountEntry({record(1, "NASFolder", "Media"), record(2, "NASFolder", "Docs"),
                     record(3, "NASFolder", "Idle", {{"auto_mount", 1}})});
    ASSERT_EQ(mount(1)["result"], 0);
    ASSERT_EQ(mount(2)["result"], 0);
    volumes->scriptUnmount(root + "/Docs", SimulatedVolumes::Unmount::Refuses);

    json reply = unmount(1);
    EXPECT_EQ(reply["result"], 0) << reply.dump();
    EXPECT_EQ(reply["data"]["mount_status"], 0);
    EXPECT_EQ(reply["data"]["auto_mount"], 0);
    EXPECT_EQ(storedRecord(1, "NASFolder")["auto_mount"], 0);

    reply = unmount(2);
    EXPECT_EQ(reply["result"], 200707);
    EXPECT_EQ(reply["data"]["mount_status"], 1);
    EXPECT_EQ(storedRecord(2, "NASFolder")["auto_mount"], 1);

    reply = unmount(3);
    EXPECT_EQ(reply["result"], 0);
    EXPECT_EQ(storedRecord(3, "NASFolder")["auto_mount"], 0);
    EXPECT_EQ(volumes->unmountRequests(), (std::vector<std::string>{root + "/Media", root + "/Docs"}));
    EXPECT_TRUE(logText().find("unmountAndEjectVolume failed") != std::string::npos);

    EXPECT_EQ(unmount(9)["data"], json::object());
    EXPECT_EQ(client->unmountNASVolume({{"wwn", kWwn}, {"id", 1}})["result"], 1026);
    EXPECT_EQ(client->unmountNASVolume({{"id", 1}, {"type", "NASFolder"}})["result"], 1026);
}

// A share the table shows at "/", at the share root or at a folder above
// it is never unmounted there, by one unmount or by all.
TEST_F(ShareUnmountTest, AStoredMountRootIsNeverUnmounted) {
    const std::string above = fs::path(root).parent_path().string();
    for (const std::string& path : {std::string("/"), root, root + "/", above}) {
        SCOPED_TRACE(path);
        folders({"Media"});
        storeMountEntry({record(1, "NASFolder", "Media", {{"mount_point", path}, {"mount_status", 1}})});
        volumes->addRow({"//admin@" + appliance.host() + "/Media", path, "smbfs", "nodev, nosuid"});

        EXPECT_EQ(unmount(1)["result"], 200707);
        EXPECT_EQ(client->unmountAllNASVolume({{"wwn", kWwn}})["result"], 200707);
        EXPECT_TRUE(volumes->unmountRequests().empty());
        EXPECT_TRUE(fs::exists(root));
    }
}

// The desktop's unmount of a share the program mounted: the daemon's
// notice switches automatic mounting off, so it is not mounted again.
TEST_F(ShareUnmountTest, AnUnmountFromOutsideTurnsAutomaticMountingOff) {
    folders({"Media"});
    storeMountEntry({record(1, "NASFolder", "Media")});
    ASSERT_EQ(mount(1)["result"], 0);
    ASSERT_EQ(storedRecord(1, "NASFolder")["auto_mount"], 1);
    ASSERT_TRUE(volumes->unmountFromOutside(root + "/Media"));

    client->updateUnmountSetting(root + "/Media");
    client->auto_mount_volumes();

    EXPECT_EQ(storedRecord(1, "NASFolder")["auto_mount"], 0);
    EXPECT_EQ(volumes->mountRequests().size(), 1u);
    EXPECT_EQ(applianceRows(), 0u);
}

}  // namespace
}  // namespace volumes_test
