#include "appliance/volumes/tests/volumes_fixture.h"

namespace volumes_test {
namespace {

using MountRecordsTest = VolumesTest;

json folderOffer(int id, const std::string& name, const std::string& volType = "") {
    json f = {{"id", id}, {"foldername", name}, {"fullpath", "/share/Vol1/" + name}};
    if (!volType.empty()) f["vol_type"] = volType;
    return f;
}

TEST_F(MountRecordsTest, MountPathOfAMountToolLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"//u@10.0.0.5/Media on /Volumes/Media Files (smbfs, nodev)", "/Volumes/Media Files"},
        {"map auto_home on /System/Volumes/Data/home (autofs, automounted)", "/System/Volumes/Data/home"},
        {"/dev/disk1s1 (apfs) on /", ""},
        {"no mount here", ""},
        {"", ""},
    };
    for (const auto& [line, path] : cases) EXPECT_EQ(Fernlink_Curl::getMountPath(line), path) << line;
}

// Renamed records move to the end with their settings, a record whose id
// now has another type is gone (and unmounted when mounted), new offers are
// appended; a second merge with nothing new writes nothing.
TEST_F(MountRecordsTest, MergeFollowsTheOffer) {
    const std::string usbPath = mountFromOutside("Disk3");
    storeMountEntry({record(7, "NASFolder", "Media", {{"auto_mount", 1}, {"pin", 1}}),
                     record(3, "USB", "Disk3", {{"mount_status", 1}, {"mount_point", root}}),
                     record(9, "NASFolder", "Docs")});
    offer("nas_user_perm_list",
          {folderOffer(9, "Docs"), folderOffer(7, "Movies"), folderOffer(11, "Tier A", "Tier"),
           {{"id", 12}, {"foldername", "Short"}, {"fullpath", "/Vol1/Short"}, {"vol_type", "Cloud"}}});
    offer("th3_dev_list", json::array({{{"id", 3}, {"alias", "Thunder"}}}));

    client->mergeVolumeList({{"wwn", kWwn}});

    const json list = storedRecords();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0]["folder_name"], "Docs");
    EXPECT_EQ(list[1]["folder_name"], "Movies");
    EXPECT_EQ(list[1]["auto_mount"], 1);
    EXPECT_EQ(list[1]["pin"], 1);
    EXPECT_EQ(list[2]["type"], "TierFolder");
    EXPECT_EQ(list[2]["vol_name"], "Vol1");
    EXPECT_EQ(list[3]["type"], "CloudFolder");
    EXPECT_EQ(list[3]["vol_name"], "");  // "/Vol1/Short" has three parts
    EXPECT_EQ(list[4], (json{{"id", 3}, {"type", "Thunderbolt3"}, {"folder_name", ""}, {"vol_name", "Thunder"},
                             {"url", ""}, {"mount_point", ""}, {"mount_status", 0}, {"auto_mount", 0},
                             {"pin", 0}, {"newest", 0}}));
    // The gone USB record was mounted at "/Volumes": its own mount below it is unmounted, never the root.
    EXPECT_EQ(volumes->unmountRequests(), std::vector<std::string>{usbPath});

    const std::string before = readBytes(registryPath());
    const auto written = fs::last_write_time(registryPath());
    client->mergeVolumeList({{"wwn", kWwn}});
    EXPECT_EQ(readBytes(registryPath()), before);
    EXPECT_EQ(fs::last_write_time(registryPath()), written);
}

// A list the appliance did not give says nothing about its kind: the stored
// records of that kind stay with all their settings, and nothing is unmounted.
TEST_F(MountRecordsTest, AFailedListRequestKeepsTheRecordsOfItsKind) {
    const std::string path = mountFromOutside("Thunder");
    const json kept = record(5, "Thunderbolt3", "Thunder",
                             {{"auto_mount", 1}, {"pin", 1}, {"newest", 1}, {"mount_status", 1}, {"mount_point", path}});
    storeMountEntry({record(7, "NASFolder", "Media", {{"auto_mount", 1}}), kept});
    offer("nas_user_perm_list", json::array({folderOffer(7, "Media")}));
    appliance.setServiceReply("th3_dev_list", CannedReply::text(500, "busy"));

    client->mergeVolumeList({{"wwn", kWwn}});
    EXPECT_EQ(storedRecord(5, "Thunderbolt3"), kept);
    EXPECT_TRUE(volumes->unmountRequests().empty());

    // The folder list failing too keeps the folders.
    appliance.setServiceReply("nas_user_perm_list", CannedReply::text(500, "busy"));
    client->mergeVolumeList({{"wwn", kWwn}});
    EXPECT_EQ(storedRecords().size(), 2u);
}

// A share mounted from outside is seen by the refresh, an unmount from
// outside too; the share of another folder whose name starts alike is not
// taken for it, and a domain user is found as the mount tool shows it.
TEST_F(MountRecordsTest, RefreshFollowsTheMountTable) {
    storeMountEntry({record(1, "NASFolder", "Media"), record(2, "NASFolder", "My Share#1"),
                     record(3, "USB", "Disk1")},
                    {{"nas_user", "DOM\\jo"}});
    offer("nas_user_perm_list", json::array({folderOffer(1, "Media"), folderOffer(2, "My Share#1")}));
    offer("usb_dev_list", json::array({{{"id", 3}, {"alias", "Disk1"}}}));
    mountFromOutside("Media2", "DOM;jo");
    const std::string share = mountFromOutside("My Share#1", "DOM;jo");

    json reply = client->getMountVolume({{"wwn", kWwn}});
    ASSERT_EQ(reply["result"], 0);
    EXPECT_EQ(storedRecord(1, "NASFolder")["mount_status"], 0);
    EXPECT_EQ(storedRecord(2, "NASFolder")["mount_status"], 1);
    EXPECT_EQ(storedRecord(2, "NASFolder")["mount_point"], share);

    const std::string media = mountFromOutside("Media", "DOM;jo");
    volumes->unmountFromOutside(share);
    reply = client->getMountVolume({{"wwn", kWwn}});
    EXPECT_EQ(reply["data"], storedRecords());
    EXPECT_EQ(storedRecord(1, "NASFolder")["mount_point"], media);
    EXPECT_EQ(storedRecord(2, "NASFolder")["mount_status"], 0);
    EXPECT_EQ(storedRecord(2, "NASFolder")["mount_point"], "");
    EXPECT_EQ(client->getNASMountStatus({{"wwn", kWwn}})["data"], storedRecords());
}

// A share folder of the group folder (made by another component) stays the
// record's mount point while the share is mounted.
TEST_F(MountRecordsTest, AMountPointInTheShareFolderIsKept) {
    const std::string shareFolder = group_ + "ShareFolder/Media";
    storeMountEntry({record(1, "NASFolder", "Media", {{"mount_point", shareFolder}})});
    offer("nas_user_perm_list", json::array({folderOffer(1, "Media")}));
    mountFromOutside("Media");
    client->updateMountPoint({{"wwn", kWwn}});
    EXPECT_EQ(storedRecord(1, "NASFolder")["mount_status"], 1);
    EXPECT_EQ(storedRecord(1, "NASFolder")["mount_point"], shareFolder);
}

TEST_F(MountRecordsTest, ReadsAndEditsOfTheList) {
    EXPECT_TRUE(client->getMountVolume(json::object()).is_null());
    EXPECT_TRUE(client->getMountVolume({{"wwn", "unknown"}}).is_null());
    EXPECT_EQ(client->getNASMountStatus(json::object())["result"], 1026);
    EXPECT_EQ(client->getNASMountStatus({{"wwn", "unknown"}})["result"], 16384);
    storeMountEntry({});
    EXPECT_EQ(client->getMountVolume({{"wwn", kWwn}})["data"], json::array());
    EXPECT_EQ(client->updateSingleMountListVolume({{"wwn", kWwn}, {"id", 1}, {"type", "USB"}}, {{"url", "x"}}), 1030);

    storeMountEntry({record(1, "USB", "Disk1", {{"auto_mount", 1}}), record(2, "NASFolder", "Media")});
    offer("nas_user_perm_list", json::array({folderOffer(2, "Media")}));
    offer("usb_dev_list", json::array({{{"id", 1}, {"alias", "Disk1"}}}));
    // Case matters for "type"; ids compare as integers.
    json set = client->setMountVolume(
        {{"wwn", kWwn},
         {"volume_list", {{{"id", "1"}, {"type", "usb"}, {"pin", 1}}, {{"id", "2"}, {"type", "NASFolder"}, {"newest", 1}, {"mount_status", 1}}}}});
    EXPECT_EQ(set, (json{{"result", 0}, {"resultStr", "no error"}, {"data", ""}}));
    EXPECT_EQ(storedRecord(1, "USB")["pin"], 0);
    EXPECT_EQ(storedRecord(2, "NASFolder")["newest"], 1);
    EXPECT_EQ(storedRecord(2, "NASFolder")["mount_status"], 0);  // not a key the web back end sets

    writeBytes(configPath("setting.json"), R"({"event_startup": 0})");
    EXPECT_EQ(client->getMountVolume({{"wwn", kWwn}})["data"][0]["auto_mount"], 0);
    EXPECT_EQ(storedRecord(1, "USB")["auto_mount"], 1);

    EXPECT_EQ(client->updateSingleMountListVolume({{"wwn", kWwn}, {"id", "1"}, {"type", "USB"}},
                                                  {{"url", "smb://h/Disk1"}, {"pin", 5}}),
              0);
    EXPECT_EQ(storedRecord(1, "USB")["url"], "smb://h/Disk1");
    EXPECT_EQ(storedRecord(1, "USB")["pin"], 0);
    EXPECT_EQ(client->removeSingleMountListVolume({{"wwn", kWwn}, {"id", 1}, {"type", "USB"}}), 0);
    EXPECT_TRUE(storedRecord(1, "USB").is_null());
    EXPECT_EQ(Fernlink_Curl::removeMountListVolume({{"id", 2}, {"type", "NASFolder"}}, storedRecords()), json::array());

    const json folders = client->getNASFolderMountList({{"wwn", kWwn}});
    EXPECT_EQ(folders["result"], 0);
    EXPECT_EQ(folders["data"], json::array({folderOffer(2, "Media")}));
    appliance.setServiceReply("stor_nas_list", CannedReply::text(500, "busy"));
    EXPECT_NE(client->getNASFolderMountList({{"wwn", kWwn}})["result"], 0);
}

// The host's own mount tool prints "SOURCE on PATH type TYPE (OPTIONS)" with
// the user among the options: its shares are found as the double's are, and
// a user name holding "@" does not hide a mounted share.
TEST_F(MountRecordsTest, TheHostsMountToolLineFormIsRead) {
    const std::string tool = (root_ / "host-mount").string();
    std::ofstream(tool) << "#!/bin/sh\n"
                        << "echo 'proc on /proc type proc (rw,relatime)'\n"
                        << "echo '//" << appliance.host() << "/My Share on " << root
                        << "/My Share type cifs (rw,relatime,vers=3.1.1,username=admin,domain=DOM,uid=0)'\n";
    fs::permissions(tool, fs::perms::owner_all);
    platform::setFixedPath("mount", tool);
    offer("nas_user_perm_list", json::array({{{"id", 2}, {"foldername", "My Share"}, {"fullpath", "/share/Vol1/My Share"}}}));
    storeMountEntry({record(2, "NASFolder", "My Share")});

    client->getMountVolume({{"wwn", kWwn}});
    EXPECT_EQ(storedRecord(2, "NASFolder")["mount_status"], 1);
    EXPECT_EQ(storedRecord(2, "NASFolder")["mount_point"], root + "/My Share");
    const json status = Fernlink_Curl::checkMountStatus("smb://" + appliance.host() + "/My Share");
    EXPECT_EQ(status, json({{"mount_status", "1"}, {"mount_point", root + "/My Share"}}));

    platform::setFixedPath("mount", CORVANE_BINARY_DIR "/testing/programs/corvane_mount_double");
    const std::string media = mountFromOutside("Media", "jo@corp");
    EXPECT_EQ(Fernlink_Curl::checkMountStatus("smb://" + appliance.host() + "/Media")["mount_point"], media);
}

// Appliance lists whose elements are not dictionaries, and a stored list that
// is not a list, are passed over, never thrown on.
TEST_F(MountRecordsTest, OddlyTypedListsArePassedOver) {
    offer("nas_user_perm_list", json::array({"Media", 5, json::array()}));
    offer("usb_dev_list", json::array({"x", {{"id", 3}, {"alias", "Disk1"}}}));
    storeMountEntry({});
    EXPECT_NO_THROW(client->getMountVolume({{"wwn", kWwn}}));
    const json records = storedRecords();
    ASSERT_EQ(records.size(), 1u) << records.dump();
    EXPECT_EQ(records[0]["vol_name"], "Disk1");

    storeEntry({{"mount_volume", "x"}, {"portals", json::array()}});
    json reply;
    EXPECT_NO_THROW(reply = client->unmountAllNASVolume({{"wwn", kWwn}}));
    EXPECT_EQ(reply["result"], 0);
    EXPECT_EQ(reply["data"], json::array());
}

}  // namespace
}  // namespace volumes_test
