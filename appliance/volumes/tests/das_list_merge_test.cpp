/*
 * Merges two DAS lists given as plain JSON: units pair up by id, partitions by "bsd_name", and
 * what only the stored side knows is added to the fresh side.
 */
#include "fernlink/fernlink_curl.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// The stored partition data of a DAS volume follows it into the fresh list.
TEST(DasListMerge, StoredPartitionDataIsCarriedOver) {
    const json stored = json::array({{{"id", 4},
                                      {"PartitionObjects",
                                       {{{"bsd_name", "disk4s1"}, {"mount_point", "/Volumes/A"}, {"label", "A"},
                                         {"device_mountpoint", "/share/A"}},
                                        {{"bsd_name", "disk4s2"}, {"device_mountpoint", "/share/B"}}}}}});
    // The id is text here and a number in the stored list, yet the two units have to match.
    const json fresh = json::array(
        {{{"id", "4"},
          {"PartitionObjects",
           {{{"bsd_name", "disk4s1"}, {"mount_point", ""}, {"mounted_by_host", 0}},
            {{"bsd_name", "disk4s2"}, {"mount_point", "/Volumes/B"}},
            {{"bsd_name", "disk4s3"}}}}},
         {{"id", 5}, {"bsd_name", ""}, {"PartitionObjects", {{{"bsd_name", "disk5s1"}}}}}});

    const json merged = Fernlink_Curl::mergeDeviceVolMountPoint(stored, fresh);

    ASSERT_EQ(merged.size(), 2u);
    const json& parts = merged[0]["PartitionObjects"];
    // Fresh values win even when empty or 0: "mount_point" stays "" over the stored "/Volumes/A",
    // while "label", absent from the fresh partition, is filled in.
    EXPECT_EQ(parts[0], (json{{"bsd_name", "disk4s1"}, {"mount_point", ""}, {"label", "A"}, {"mounted_by_host", 0},
                              {"device_mountpoint", "/share/A"}}));
    EXPECT_EQ(parts[1], (json{{"bsd_name", "disk4s2"}, {"mount_point", "/Volumes/B"}, {"device_mountpoint", "/share/B"}}));
    EXPECT_EQ(parts[2], (json{{"bsd_name", "disk4s3"}, {"device_mountpoint", ""}}));
    EXPECT_EQ(merged[1], fresh[1]);  // an empty "bsd_name" of its own: taken as it is
    // With nothing stored, the fresh list comes back unchanged, without the empty
    // "device_mountpoint" that disk4s3 gets above.
    EXPECT_EQ(Fernlink_Curl::mergeDeviceVolMountPoint(json::array(), fresh), fresh);
}

}  // namespace
