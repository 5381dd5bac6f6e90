#include "appliance/volumes/tests/volumes_fixture.h"

namespace volumes_test {
namespace {

constexpr const char* kHiddenWwn = "2000001378AC0002";

// The test appliance answers the portal probe ("firmware_info") as up.
class SmbMountTest : public VolumesTest {
protected:
    json folders(const json& list) {
        offer("nas_user_perm_list", list);
        return list;
    }
    json mount(int id, const std::string& type, const json& extra = json::object()) {
        json input = {{"wwn", kWwn}, {"id", id}, {"type", type}};
        input.update(extra);
        return client->mountNASVolume(input);
    }
    std::size_t netMounts() { return volumes->mountRequests().size(); }
};

json folder(int id, const std::string& name) {
    return {{"id", id}, {"foldername", name}, {"fullpath", "/share/Vol1/" + name}};
}

// Mount, refresh, an unmount from outside, refresh again, mount again: the
// record follows the simulated volume table; a name with a blank and "#"
// travels encoded in the mount URL and is found again in the table.
TEST_F(SmbMountTest, MountRefreshOutsideUnmountRefresh) {
    folders(json::array({folder(2, "My Share#1")}));
    storeMountEntry({record(2, "NASFolder", "My Share#1")});
    const std::string path = root + "/My Share#1";

    json reply = mount(2, "NASFolder");
    ASSERT_EQ(reply["result"], 0) << reply.dump();
    EXPECT_EQ(reply["data"]["mount_point"], path);
    ASSERT_EQ(netMounts(), 1u);
    const platform::NetMountRequest sent = volumes->mountRequests()[0];
    EXPECT_EQ(sent.url, "smb://" + appliance.host() + "/My%20Share%231");
    EXPECT_EQ(sent.mountDirectory, root);
    EXPECT_EQ(sent.user, "admin");
    json stored = storedRecord(2, "NASFolder");
    EXPECT_EQ(stored["url"], "smb://" + appliance.host() + "/My Share#1");
    EXPECT_EQ(stored["mount_status"], 1);
    EXPECT_EQ(stored["auto_mount"], 1);
    EXPECT_EQ(stored["mount_point"], path);

    client->getMountVolume({{"wwn", kWwn}});
    EXPECT_EQ(storedRecord(2, "NASFolder")["mount_status"], 1);
    EXPECT_EQ(storedRecord(2, "NASFolder")["mount_point"], path);

    ASSERT_TRUE(volumes->unmountFromOutside(path));
    client->getMountVolume({{"wwn", kWwn}});
    stored = storedRecord(2, "NASFolder");
    EXPECT_EQ(stored["mount_status"], 0);
    EXPECT_EQ(stored["mount_point"], "");
    EXPECT_EQ(stored["auto_mount"], 1);

    EXPECT_EQ(mount(2, "NASFolder")["result"], 0);
    EXPECT_EQ(netMounts(), 2u);
    EXPECT_EQ(storedRecord(2, "NASFolder")["mount_point"], path);
}

// Mounted is what the mount table says: a share it shows is not mounted
// again (4259913); a directory left at the stored mount point is not a mount.
TEST_F(SmbMountTest, AlreadyMountedIsJudgedByTheMountTable) {
    folders({folder(1, "Media"), folder(2, "Docs")});
    const std::string media = mountFromOutside("Media");
    fs::create_directories(root + "/Docs");
    storeMountEntry({record(1, "NASFolder", "Media"), record(2, "NASFolder", "Docs", {{"mount_point", root + "/Docs"}})});

    json reply = mount(1, "NASFolder");
    EXPECT_EQ(reply["result"], 4259913);
    EXPECT_EQ(storedRecord(1, "NASFolder")["mount_status"], 1);
    EXPECT_EQ(storedRecord(1, "NASFolder")["mount_point"], media);
    EXPECT_EQ(netMounts(), 0u);

    reply = mount(2, "NASFolder");
    EXPECT_EQ(reply["result"], 0);
    EXPECT_EQ(netMounts(), 1u);
    EXPECT_EQ(storedRecord(2, "NASFolder")["mount_point"], root + "/Docs-1");
}

TEST_F(SmbMountTest, OutcomesOfTheMount) {
    folders({folder(1, "Media"), folder(3, "Backup")});
    offer("usb_dev_list", json::array({{{"id", 4}, {"alias", "Disk1"}}}));
    storeMountEntry({record(1, "NASFolder", "Media", {{"auto_mount", 1}}), record(3, "CloudFolder", "Backup"),
                     record(4, "USB", "Disk1"), record(9, "NASFolder", "Old")});

    volumes->scriptMountStatus("Media", 80);
    json reply = mount(1, "NASFolder");
    EXPECT_EQ(reply["result"], 516);
    EXPECT_EQ(storedRecord(1, "NASFolder")["mount_status"], 0);
    EXPECT_EQ(storedRecord(1, "NASFolder")["auto_mount"], 1);  // the daemon tries again
    volumes->scriptMountStatus("Media", 2);
    reply = mount(1, "NASFolder");
    EXPECT_EQ(reply["result"], 2);
    EXPECT_EQ(reply["resultStr"], platform::osStatusDescription(2));

    EXPECT_EQ(mount(3, "CloudFolder")["data"]["url"], "smb://" + appliance.host() + "/HBCLD_Backup");
    reply = mount(4, "USB");
    EXPECT_EQ(reply["data"]["url"], "smb://" + appliance.host() + "/Disk1");
    EXPECT_EQ(reply["data"]["folder_name"], "");

    reply = mount(9, "NASFolder");
    EXPECT_EQ(reply["result"], 256);
    EXPECT_TRUE(storedRecord(9, "NASFolder").is_null());

    // The daemon's mount of a folder renamed on the appliance: nothing mounted, automatic mounting off.
    const std::size_t before = netMounts();
    reply = mount(1, "NASFolder", {{"from_daemon", true}, {"folder_name", "Media old"}});
    EXPECT_EQ(reply, json::object());
    EXPECT_EQ(storedRecord(1, "NASFolder")["auto_mount"], 0);
    EXPECT_EQ(netMounts(), before);

    EXPECT_EQ(mount(1, "Share")["result"], 1026);
    EXPECT_EQ(client->mountNASVolume({{"wwn", "unknown"}, {"id", 1}, {"type", "USB"}})["result"], 16384);
    EXPECT_EQ(client->mountNASVolume({{"id", 1}})["result"], 1026);
}

TEST_F(SmbMountTest, DomainUsersOfAnActiveDirectory) {
    folders(json::array({folder(1, "Media")}));
    storeMountEntry({record(1, "NASFolder", "Media")}, {{"nas_domain", "AD"}});
    EXPECT_EQ(mount(1, "NASFolder")["result"], 0);
    EXPECT_EQ(volumes->mountRequests().back().user, "\\admin");

}

// The automatic mount takes only records marked for it, of appliances that
// are not hidden.
TEST_F(SmbMountTest, AutoMountMountsOnlyMarkedSharesOfVisibleAppliances) {
    folders({folder(1, "Media"), folder(2, "Docs")});
    storeMountEntry({record(1, "NASFolder", "Media", {{"auto_mount", 1}}), record(2, "NASFolder", "Docs")});
    json hidden = client->subsysSetting().setDefaultSubsysData(kHiddenWwn);
    hidden.update({{"ip", appliance.host()}, {"nas_user", "admin"}, {"nas_password", "pw"}, {"show_device", "no"},
                   {"portals", json::array({{{"ip_addr", appliance.host()}}})},
                   {"mount_volume", json::array({record(2, "NASFolder", "Docs", {{"auto_mount", 1}})})}});
    client->subsysSetting().setSubsysData(hidden);

    client->auto_mount_volumes();

    ASSERT_EQ(netMounts(), 1u);
    EXPECT_EQ(volumes->mountRequests()[0].url, "smb://" + appliance.host() + "/Media");
    EXPECT_EQ(storedRecord(1, "NASFolder")["mount_status"], 1);
    client->auto_mount_volumes();  // mounted already: no second mount
    EXPECT_EQ(netMounts(), 1u);
}

// Shares whose names hold " (" or " on " are seen mounted at their whole
// paths: the automatic mount mounts each once, and unmounting all of the
// appliance's shares (as the logout and the hiding do) unmounts them.
TEST_F(SmbMountTest, SharesNamedWithParenthesesOrOnAreRecognisedMounted) {
    const std::vector<std::string> names = {"Media (old)", "Songs on tape"};
    folders({folder(1, names[0]), folder(2, names[1])});
    storeMountEntry({record(1, "NASFolder", names[0], {{"auto_mount", 1}}),
                     record(2, "NASFolder", names[1], {{"auto_mount", 1}})});

    client->auto_mount_volumes();
    client->auto_mount_volumes();

    EXPECT_EQ(netMounts(), 2u);
    EXPECT_EQ(volumes->rows().size(), 2u + 2u);  // the two system volumes and the shares, once each
    EXPECT_EQ(storedRecord(1, "NASFolder")["mount_point"], root + "/" + names[0]);
    EXPECT_EQ(storedRecord(2, "NASFolder")["mount_point"], root + "/" + names[1]);
    for (const std::string& name : names)
        EXPECT_EQ(Fernlink_Curl::checkMountStatus("smb://" + appliance.host() + "/" + name)["mount_status"], "1")
            << name;

    client->setClock(platform::systemClock());
    const json reply = client->unmountAllNASVolume({{"wwn", kWwn}});
    EXPECT_EQ(reply["result"], 0);
    EXPECT_EQ(volumes->unmountRequests(), (std::vector<std::string>{root + "/" + names[0], root + "/" + names[1]}));
    EXPECT_EQ(volumes->rows().size(), 2u);
}

// Unmounting all shares of an appliance: a refusal is reported per share
// and overall, the stored list is left for the next refresh.
TEST_F(SmbMountTest, UnmountAllReportsEachShare) {
    folders({folder(1, "Media"), folder(2, "Docs")});
    storeMountEntry({record(1, "NASFolder", "Media"), record(2, "NASFolder", "Docs")});
    ASSERT_EQ(mount(1, "NASFolder")["result"], 0);
    ASSERT_EQ(mount(2, "NASFolder")["result"], 0);
    volumes->scriptUnmount(root + "/Docs", SimulatedVolumes::Unmount::Refuses);
    client->setClock(platform::systemClock());
    const json before = storedRecords();

    const json reply = client->unmountAllNASVolume({{"wwn", kWwn}});

    EXPECT_EQ(reply["result"], 200707);
    ASSERT_EQ(reply["data"].size(), 2u);
    EXPECT_EQ(reply["data"][0]["mount_status"], 0);
    EXPECT_EQ(reply["data"][0]["mount_result"], 0);
    EXPECT_EQ(reply["data"][1]["mount_status"], 0);
    EXPECT_EQ(reply["data"][1]["mount_result"], 200707);
    EXPECT_EQ(reply["data"][1]["mount_resultStr"], "Cannot unmount the disk.");
    EXPECT_EQ(storedRecords(), before);
    EXPECT_EQ(volumes->unmountRequests(), (std::vector<std::string>{root + "/Media", root + "/Docs"}));
    EXPECT_EQ(client->unmountAllNASVolume({{"wwn", "unknown"}}), (json{{"result", 0}, {"resultStr", "no error"}, {"data", json::array()}}));
}

// A share that the mount put at "NAME-1" (a folder "NAME" was there already)
// is unmounted there: the table shows the share at its stored mount point.
TEST_F(SmbMountTest, AShareMountedAtANumberedPathIsUnmountedThere) {
    fs::create_directories(root + "/Media");
    folders(json::array({folder(1, "Media")}));
    storeMountEntry({record(1, "NASFolder", "Media")});
    ASSERT_EQ(mount(1, "NASFolder")["result"], 0);
    ASSERT_EQ(storedRecord(1, "NASFolder")["mount_point"], root + "/Media-1");
    client->setClock(platform::systemClock());

    const json reply = client->unmountAllNASVolume({{"wwn", kWwn}});

    EXPECT_EQ(reply["result"], 0);
    EXPECT_EQ(volumes->unmountRequests(), std::vector<std::string>{root + "/Media-1"});
    for (const auto& row : volumes->rows()) EXPECT_NE(row.path, root + "/Media-1");
}

// A share unmounted while Quillon was not running loses its automatic mount
// once its appliance answers; one that cannot be reached keeps it.
TEST_F(SmbMountTest, AnUnmountSeenByTheDaemonSwitchesAutomaticMountingOff) {
    const std::string path = root + "/Media";
    storeMountEntry({record(1, "NASFolder", "Media", {{"auto_mount", 1}, {"mount_status", 1}, {"mount_point", path},
                                                      {"url", "smb://" + appliance.host() + "/Media"}}),
                     record(2, "NASFolder", "Docs", {{"auto_mount", 1}, {"mount_status", 1}, {"mount_point", root + "/Docs"},
                                                     {"url", "smb://127.0.0.9/Docs"}})});
    client->updateUnmountSetting(root + "/Docs");
    EXPECT_EQ(storedRecord(2, "NASFolder")["auto_mount"], 1);
    client->updateUnmountSetting(path);
    EXPECT_EQ(storedRecord(1, "NASFolder")["auto_mount"], 0);
    EXPECT_EQ(storedRecord(1, "NASFolder")["mount_status"], 0);
}

}  // namespace
}  // namespace volumes_test
