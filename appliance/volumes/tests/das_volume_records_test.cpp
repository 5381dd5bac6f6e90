/*
 * Exercises how the "das_volume" records of a stored entry are rebuilt from a full DAS list and
 * completed from the appliance's mount entries. Each update is handed a newly read storedEntry(),
 * so it starts from what the previous call left on record, and the checks read the entry again.
 * The last test calls the static helpers on plain JSON, with nothing stored.
 */
#include "appliance/volumes/tests/volumes_fixture.h"

namespace volumes_test {
namespace {

using DasVolumeRecordsTest = VolumesTest;

// "mounted_by_host" is 1 even with an empty mount point; RecordPieces relies on that to see it
// reset.
json partition(const std::string& bsd, const std::string& seq, const std::string& mountPoint) {
    return {{"bsd_name", bsd}, {"partition_seq", seq}, {"mount_point", mountPoint}, {"mounted_by_host", 1}};
}

// The full list replaces the records; the same list again stores nothing;
// a changed partition stores it again; units no longer listed are dropped.
TEST_F(DasVolumeRecordsTest, TheFullListKeepsOneRecordPerListedUnit) {
    storeEntry({});
    const json unit3 = {{"id", 3}, {"alias", "Fast"}, {"bsd_name", "disk4"},
                        {"PartitionObjects", {partition("disk4s2", "2", "/Volumes/A")}}};
    const json unit7 = {{"id", "7"}, {"alias", "Big"}, {"PartitionObjects", json::array()}};

    json stored = client->updateDASListToConfigFile(storedEntry(), {{"data", {unit3, unit7}}});
    ASSERT_EQ(storedEntry()["das_volume"].size(), 2u);
    EXPECT_EQ(storedEntry()["das_volume"][0]["PartitionObjects"], unit3["PartitionObjects"]);
    EXPECT_EQ(stored, storedEntry()["das_volume"]);

    // The whole entry is compared as text, so a change outside "das_volume" would show too.
    const std::string before = storedEntry().dump();
    client->updateDASListToConfigFile(storedEntry(), {{"data", {unit3, unit7}}});
    EXPECT_EQ(storedEntry().dump(), before);

    json moved = unit3;
    moved["PartitionObjects"][0]["mount_point"] = "/Volumes/B";
    client->updateDASListToConfigFile(storedEntry(), {{"data", {moved}}});
    ASSERT_EQ(storedEntry()["das_volume"].size(), 1u);
    EXPECT_EQ(storedEntry()["das_volume"][0]["PartitionObjects"][0]["mount_point"], "/Volumes/B");

    // An empty list is not treated like a shorter one: the call returns an empty array, but the
    // last record stays stored.
    EXPECT_EQ(client->updateDASListToConfigFile(storedEntry(), {{"data", json::array()}}), json::array());
    EXPECT_EQ(storedEntry()["das_volume"].size(), 1u);
}

// The appliance's mount entries of several units: each unit's partitions
// take the mount points of that unit only, by partition number.
TEST_F(DasVolumeRecordsTest, MountPointsOfSeveralUnitsAreKeptPerDasId) {
    const json records = {{{"id", 3}, {"PartitionObjects", {partition("disk4s1", "1", ""), partition("disk4s2", "2", "")}}},
                          {{"id", 5}, {"PartitionObjects", {partition("disk6s2", "2", "")}}},
                          {{"id", 9}, {"PartitionObjects", {partition("disk8s2", "2", "")}}}};
    storeEntry({{"das_volume", records}});
    // The number after "_p" selects the partition by its "partition_seq". disk4s2 and disk6s2 both
    // have "2", so only "das_id" keeps them apart, and it matches as text or number. "/share/das3"
    // has no such number and must not replace "/share/das3_p2", though it comes later.
    const json mounts = {{{"das_id", 3}, {"mountpoint", "/share/das3_p2"}, {"filesystem", "hfs"}},
                         {{"das_id", "5"}, {"mountpoint", "/share/das5_p2"}, {"filesystem", "hfs"}},
                         {{"das_id", 3}, {"mountpoint", "/share/das3"}, {"filesystem", "hfs"}}};

    client->updateDASInfoToConfigFile(storedEntry(), {{"data", mounts}});

    const json stored = storedEntry()["das_volume"];
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_FALSE(stored[0]["PartitionObjects"][0].contains("device_mountpoint"));  // no "_p1" entry
    EXPECT_EQ(stored[0]["PartitionObjects"][1]["device_mountpoint"], "/share/das3_p2");
    EXPECT_EQ(stored[1]["PartitionObjects"][0]["device_mountpoint"], "/share/das5_p2");
    EXPECT_EQ(stored[2], records[2]);  // a unit not named is kept as it was
}

TEST_F(DasVolumeRecordsTest, RecordPieces) {
    // "das_id" becomes the record's id, 4 here, and the entry's own id 1 is dropped.
    EXPECT_EQ(Fernlink_Curl::addNewDASDict({{"id", 1}, {"das_id", 4}}),
              (json{{"id", 4}, {"PartitionObjects", json::array()}, {"alias", ""}}));
    EXPECT_EQ(Fernlink_Curl::addNewDASDict(nullptr), json::object());
    // Keys of the first argument win; those it lacks come from the second.
    EXPECT_EQ(Fernlink_Curl::updateNewDASDict({{"alias", "New"}}, {{"id", 2}, {"alias", "Old"}, {"pin", 1}}),
              (json{{"id", 2}, {"alias", "New"}, {"pin", 1}}));
    const json a = partition("disk4s1", "1", ""), b = partition("disk4s2", "2", "");
    // False means no difference: the order of the partitions and the extra "alias" do not count.
    EXPECT_FALSE(Fernlink_Curl::checkDASVolumeInfo({{"id", 1}, {"PartitionObjects", {a, b}}},
                                                   {{"id", 1}, {"alias", "x"}, {"PartitionObjects", {b, a}}}));
    // Both sides have two partitions, so comparing counts would miss that disk4s2 is gone.
    EXPECT_TRUE(Fernlink_Curl::checkDASVolumeInfo({{"PartitionObjects", {a, b}}}, {{"PartitionObjects", {a, a}}}));
    json noFlag = b;
    noFlag.erase("mounted_by_host");
    const json entry = {{"das_volume", {{{"id", "3"}, {"PartitionObjects", {a, noFlag}}}}}};
    // Only the first partition is expected, its flag turned from 1 to 0; the one without
    // "mounted_by_host" is left out.
    json expected = a;
    expected["mounted_by_host"] = 0;
    EXPECT_EQ(Fernlink_Curl::getPartitionObjectsInConfigFile(entry, 3), json::array({expected}));
    EXPECT_EQ(Fernlink_Curl::getPartitionObjectsInConfigFile(entry, 4), json::array());
}

}  // namespace
}  // namespace volumes_test
