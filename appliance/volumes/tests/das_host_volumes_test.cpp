#include "appliance/volumes/tests/das_fixture.h"

namespace volumes_test {
namespace {

TEST_F(DasHostVolumesTest, InfoLinesGiveTheirValues) {
    const struct {
        std::string (*read)(const std::string&);
        const char* line;
        const char* value;
    } cases[] = {
        {&Fernlink_Curl::getVolumeNameInfo, "   Volume Name:              My  DAS  Vol", "My DAS Vol"},
        {&Fernlink_Curl::getVolumeNameInfo, "   Volume Name:", ""},
        {&Fernlink_Curl::getVolumeNameInfo, "   Device Node:  /dev/disk4s2", ""},
        {&Fernlink_Curl::getUUIDInfo, "   Disk / Partition UUID:    1C2B-44", "1C2B-44"},
        {&Fernlink_Curl::getVolumeTotalSpace, "   Volume Total Space:   0 B (0 Bytes) (exactly 0 512-Byte-Units)",
         "0B(0Bytes)(exactly0512-Byte-Units)"},
        {&Fernlink_Curl::getVolumeFileSystemInfo, "   File System Personality:  ExFAT", "exFAT"},
        {&Fernlink_Curl::getVolumeFileSystemInfo, "   File System Personality:  Case-sensitive Journaled HFS+",
         "Case-sensitive HFS+"},
        {&Fernlink_Curl::getVolumeFileSystemInfo, "   File System Personality:  Journaled HFS+", "HFS+"},
        {&Fernlink_Curl::getVolumeFileSystemInfo, "   File System Personality:  MS-DOS FAT32", "FAT32"},
        {&Fernlink_Curl::getVolumeFileSystemInfo, "   File System Personality:  ZFS  pool", "ZFS pool"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(c.line), c.value) << c.line;

    const std::vector<std::string> table = {"/dev/disk4s2 on /Volumes/DAS (hfs, local)"};
    EXPECT_TRUE(Fernlink_Curl::checkBSDNameIsMount("disk4s2", table));
    EXPECT_TRUE(Fernlink_Curl::checkBSDNameIsMount("disk4", table));  // a slice of it is
    EXPECT_FALSE(Fernlink_Curl::checkBSDNameIsMount("disk4s1", table));
    EXPECT_FALSE(Fernlink_Curl::checkBSDNameIsMount("disk4", std::nullopt));
    EXPECT_FALSE(Fernlink_Curl::isSupportedDASPartition({{"filesystem", "MS-DOS FAT32"}, {"vol_name", "EFI"}}));
    EXPECT_TRUE(Fernlink_Curl::isSupportedDASPartition({{"filesystem", "FAT32"}, {"vol_name", "EFI"}}));
    EXPECT_TRUE(Fernlink_Curl::isSupportedDASPartition(json::object()));
}

TEST_F(DasHostVolumesTest, APartitionIsDescribedAndNumbered) {
    const std::string path = root + "/DAS Vol";
    diskTool("disk4s2", "info",
             "   Device Identifier:        disk4s2\n"
             "   Volume Name:              DAS Vol\n"
             "   Mount Point:              " + path + "\n"
             "   File System Personality:  Journaled HFS+\n"
             "   FileVault:                Yes (Unlocked)\n"
             "   Disk / Partition UUID:    5E1A-0042\n"
             "   Volume Total Space:       2.0 TB (1999844147200 Bytes)\n");
    mountPartition("disk4s2", path);

    EXPECT_EQ(client->getDASVolumeSystemInfo("disk4s2"),
              (json{{"filesystem", "HFS+ Encrypted"}, {"vol_name", "DAS Vol"}, {"mounted_by_host", 1},
                    {"mount_point", path}, {"partition_id", "5E1A-0042"},
                    {"vol_total_space", "2.0TB(1999844147200Bytes)"}}));
    EXPECT_EQ(client->getDASVolumeSystemInfo("disk9s1"),
              (json{{"filesystem", ""}, {"vol_name", ""}, {"mounted_by_host", 0}, {"mount_point", ""},
                    {"partition_id", ""}, {"vol_total_space", ""}}));

    diskTool("disk4", "list",
             "/dev/disk4 (external, physical):\n"
             "   #:                       TYPE NAME                    SIZE       IDENTIFIER\n"
             "   0:      GUID_partition_scheme                        *2.0 TB     disk4\n"
             "   1:                        EFI EFI                     209.7 MB   disk4s1\n"
             "   2:                  Apple_HFS DAS Vol                 2.0 TB     disk4s2\n");
    const json entry = {{"id", 3},
                        {"bsd_name", "disk4"},
                        {"PartitionObjects",
                         {{{"bsd_name", "disk4s2"}, {"filesystem", "HFS+"}},
                          {{"bsd_name", "disk7s1"}, {"filesystem", "HFS+"}},
                          {{"bsd_name", "disk4s1"}}}}};
    const json numbered = client->getDASVolumeIndex(entry);
    EXPECT_EQ(numbered["PartitionObjects"][0]["partition_seq"], "2");
    EXPECT_EQ(numbered["PartitionObjects"][1]["partition_seq"], "0");
    EXPECT_FALSE(numbered["PartitionObjects"][2].contains("partition_seq"));  // no file system: copied as it is
    EXPECT_EQ(numbered["id"], 3);
}

// The disk tool unmounts a partition only where the mount table shows it:
// never "/", the share root, a folder above it, nor a place it is not at.
TEST_F(DasHostVolumesTest, APartitionIsUnmountedOnlyAtItsOwnMount) {
    const std::string path = root + "/DAS Vol";
    mountPartition("disk4s2", path);
    const std::string above = fs::path(root).parent_path().string();
    mountPartition("disk5s2", root);
    mountPartition("disk5s3", above);
    for (const json& partition : {json{{"bsd_name", "disk4s2"}, {"mount_point", "/"}},
                                  json{{"bsd_name", "disk5s2"}, {"mount_point", root}},
                                  json{{"bsd_name", "disk5s3"}, {"mount_point", above}},
                                  json{{"bsd_name", "disk4s1"}, {"mount_point", path}},
                                  json{{"mount_point", path}}})
        EXPECT_EQ(client->sendDiskUtilUnmountCommand(partition), "") << partition.dump();
    EXPECT_EQ(calls(), "");

    const std::string answer = client->sendDiskUtilUnmountCommand({{"bsd_name", "disk4s2"}, {"mount_point", path}});
    EXPECT_NE(answer.find("successful"), std::string::npos);
    EXPECT_EQ(calls(), "unmountDisk " + path + "\n");
}

}  // namespace
}  // namespace volumes_test
