#include "appliance/volumes/tests/das_fixture.h"
#include "platform/devices/device_service_client.h"
#include "testing/interactive_child.h"

#include <condition_variable>
#include <fstream>
#include <mutex>

namespace volumes_test {
namespace {

namespace dev = platform::devices;

// The unit of the test: subsystem "SIMDAS-01" below the maker's host driver,
// presenting DAS volume "DASVOL-0001" as disk4 with an EFI partition and one
// of data.
const json kUnit = {{"units", {{{"lun", 0}, {"serial", "DASVOL-0001"}, {"disk", "disk4"},
                                {"partitions", {"disk4s1", "disk4s2"}}}}}};

class DasListTest : public DasHostVolumesTest {
protected:
    void SetUp() override {
        DasHostVolumesTest::SetUp();
        if (IsSkipped()) return;
        client->setClock(platform::systemClock());
        dataPath = root + "/DAS Vol";
        diskTool("disk4s1", "info",
                 "   Volume Name:              EFI\n"
                 "   File System Personality:  MS-DOS FAT32\n"
                 "   Volume Total Space:       209.7 MB (209715200 Bytes)\n");
        diskTool("disk4s2", "info",
                 "   Volume Name:              DAS Vol\n"
                 "   Mount Point:              " + dataPath + "\n"
                 "   File System Personality:  Journaled HFS+\n"
                 "   Disk / Partition UUID:    5E1A-0042\n"
                 "   Volume Total Space:       2.0 TB (1999844147200 Bytes)\n");
        diskTool("disk4", "list",
                 "/dev/disk4 (external, physical):\n"
                 "   0:      GUID_partition_scheme                        *2.0 TB     disk4\n"
                 "   1:                        EFI EFI                     209.7 MB   disk4s1\n"
                 "   2:                  Apple_HFS DAS Vol                 2.0 TB     disk4s2\n");
        offer("stor_das_list", json::array({{{"id", 3}, {"serial_no", "DASVOL-0001"}, {"alias", "Projects"}},
                                            {{"id", 4}, {"alias", "Elsewhere"}}}));
    }
    json dasList(const json& extra = json::object()) {
        json input = {{"wwn", kWwn}};
        input.update(extra);
        return client->getDASList(input);
    }
    // The joined entries of a DAS list reply.
    static json entries(const json& reply) { return reply["data"]["data"]; }
    std::size_t diskRows() {
        std::size_t n = 0;
        for (const auto& row : volumes->rows()) n += row.source.rfind("/dev/disk4", 0) == 0;
        return n;
    }

    std::string dataPath;
};

// The units below the maker's host driver, the target's first: each
// partition once, the count agreeing, the whole disk not among them. A unit
// below another driver is not one of them.
TEST_F(DasListTest, TheHostListsTheUnitsBelowTheHostDriver) {
    attachDas("SIMDAS-01", {{"units", {kUnit["units"][0],
                                       {{"lun", 1}, {"serial", "DASVOL-0002"}, {"disk", "disk5"},
                                        {"partitions", {"disk5s1"}}},
                                       {{"lun", 2}, {"serial", "DASVOL-0003"}}}}});
    attachDas("OTHER-01", {{"hostDriver", "OtherSASDriver"}, {"units", {{{"serial", "OTHER-VOL"}, {"disk", "disk9"}}}}});

    const json disk4 = {{{"bsd_name", "disk4s1"}}, {{"bsd_name", "disk4s2"}}};
    const json expected = {
        {{"sn", "SIMDAS-01"}, {"bsd_name", "disk4"}, {"PartitionObjects", disk4}, {"partition_count", 2},
         {"isSupported_filesystem", 1}, {"target_device_sn", "SIMDAS-01"}},
        {{"sn", "DASVOL-0001"}, {"bsd_name", "disk4"}, {"PartitionObjects", disk4}, {"partition_count", 2},
         {"isSupported_filesystem", 1}, {"target_device_sn", "SIMDAS-01"}},
        {{"sn", "DASVOL-0002"}, {"bsd_name", "disk5"}, {"PartitionObjects", {{{"bsd_name", "disk5s1"}}}},
         {"partition_count", 1}, {"isSupported_filesystem", 1}, {"target_device_sn", "SIMDAS-01"}},
        {{"sn", "DASVOL-0003"}, {"PartitionObjects", json::array()}, {"partition_count", 0},
         {"isSupported_filesystem", 1}, {"target_device_sn", "SIMDAS-01"}},
    };
    EXPECT_EQ(client->getHostVeltrixProDASList(), expected);
}

// Each appliance unit joined with the host's: the usable partitions
// described, numbered and with their mount point as the table shows it; a
// unit without a serial unconnected. The list is kept as the records, and
// the target's serial beside them.
TEST_F(DasListTest, TheDASListJoinsTheHostsViewAndKeepsTheRecords) {
    attachDas("SIMDAS-01", kUnit);
    mountPartition("disk4s2", dataPath);
    storeEntry();

    const json reply = dasList({{"page", "3"}, {"page_size", "20"}});

    ASSERT_EQ(reply["result"], 0) << reply.dump();
    EXPECT_EQ(appliance.requests().back().json(), (json{{"page", "3"}, {"page_size", "20"}}));
    const json data = {{"bsd_name", "disk4s2"},    {"filesystem", "HFS+"},      {"vol_name", "DAS Vol"},
                       {"partition_id", "5E1A-0042"}, {"mount_point", dataPath}, {"mounted_by_host", 1},
                       {"vol_total_space", "2.0TB(1999844147200Bytes)"},        {"partition_seq", "2"}};
    ASSERT_EQ(entries(reply).size(), 2u);
    EXPECT_EQ(entries(reply)[0],
              (json{{"id", 3}, {"serial_no", "DASVOL-0001"}, {"alias", "Projects"}, {"connected_to_host", 1},
                    {"mounted_by_host", 1}, {"partition_count", 2}, {"isSupported_filesystem", 1},
                    {"bsd_name", "disk4"}, {"PartitionObjects", {data}}}));
    EXPECT_EQ(entries(reply)[1],
              (json{{"id", 4}, {"alias", "Elsewhere"}, {"connected_to_host", 0}, {"mounted_by_host", 0},
                    {"partition_count", 0}, {"isSupported_filesystem", 1}, {"bsd_name", ""},
                    {"PartitionObjects", json::array()}}));
    const json stored = storedEntry();
    EXPECT_EQ(stored["target_device_sn"], "SIMDAS-01");
    ASSERT_EQ(stored["das_volume"].size(), 2u);
    EXPECT_EQ(stored["das_volume"][0]["id"], 3);
    EXPECT_EQ(stored["das_volume"][0]["PartitionObjects"], json::array({data}));

    // One unit asked for: only it comes back, and the other's record stays.
    const json one = dasList({{"id", "4"}});
    ASSERT_EQ(entries(one).size(), 1u);
    EXPECT_EQ(entries(one)[0]["id"], 4);
    EXPECT_EQ(storedEntry()["das_volume"].size(), 2u);
}

// A unit plugged in and removed through the device service appears in the
// host's list and the DAS list, and leaves them.
TEST_F(DasListTest, AUnitPluggedInAndRemovedThroughTheDeviceServiceComesAndGoes) {
    const std::string model = (root_ / "das-model.json").string();
    const std::string socket = (root_ / "devices.sock").string();
    std::ofstream(model) << json{{"subsystems", {{{"serial", "SIMDAS-01"}, {"das", kUnit}}}}}.dump();
    testing_support::InteractiveChild service(CORVANE_BINARY_DIR "/testing/programs/corvane-simd",
                                              {model, "--socket", socket});
    ASSERT_TRUE(service.waitForLine("serving 1 simulated subsystem(s)"));

    dev::DeviceRegistry& registry = dev::DeviceRegistry::instance();
    std::mutex mutex;
    std::condition_variable changed;
    int events = 0;
    dev::Subscription heard = registry.subscribeDevices([&](dev::DeviceEvent, const dev::TargetInfo&) {
        std::lock_guard lock(mutex);
        ++events;
        changed.notify_all();
    });
    // A bound on a test's mistake, not a pause: returns once the event is heard.
    auto waitForEvents = [&](int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return events >= count; });
    };
    auto connection = dev::DeviceServiceClient::connect(registry, socket);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(waitForEvents(1));
    storeEntry();

    ASSERT_EQ(client->getHostVeltrixProDASList().size(), 2u);
    EXPECT_EQ(entries(dasList())[0]["connected_to_host"], 1);

    ASSERT_TRUE(connection->control({{"action", "detach"}, {"serial", "SIMDAS-01"}}));
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(client->getHostVeltrixProDASList(), json::array());
    EXPECT_EQ(entries(dasList())[0]["connected_to_host"], 0);

    ASSERT_TRUE(connection->control({{"action", "attach"}, {"serial", "SIMDAS-01"}}));
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(entries(dasList())[0]["connected_to_host"], 1);
    connection->close();
}

// Across the simulated volume table: two shares and a DAS partition of the
// appliance mounted, a logout leaves none of them mounted, and the records
// say so.
TEST_F(DasListTest, LogoutUnmountsTheSharesAndTheDASPartitions) {
    attachDas("SIMDAS-01", kUnit);
    offer("nas_user_perm_list", json::array({{{"id", 1}, {"foldername", "Media"}, {"fullpath", "/share/Vol1/Media"}},
                                             {{"id", 2}, {"foldername", "Docs"}, {"fullpath", "/share/Vol1/Docs"}}}));
    storeMountEntry({record(1, "NASFolder", "Media"), record(2, "NASFolder", "Docs")});
    for (int id : {1, 2})
        ASSERT_EQ(client->mountNASVolume({{"wwn", kWwn}, {"id", id}, {"type", "NASFolder"}})["result"], 0);
    mountPartition("disk4s2", dataPath);
    ASSERT_EQ(volumes->rows().size(), 5u);  // the two system volumes, two shares and the partition

    const json reply = client->logout({{"wwn", kWwn}});

    EXPECT_EQ(reply["result"], 0) << reply.dump();
    EXPECT_EQ(reply["data"].size(), 2u);
    EXPECT_EQ(volumes->rows().size(), 2u);
    EXPECT_EQ(diskRows(), 0u);
    EXPECT_NE(calls().find("unmountDisk " + dataPath + "\n"), std::string::npos);
    const json stored = storedEntry();
    EXPECT_EQ(stored["mount_volume"], json::array());
    ASSERT_EQ(stored["das_volume"].size(), 2u);
    const json partition = stored["das_volume"][0]["PartitionObjects"][0];
    EXPECT_EQ(partition["bsd_name"], "disk4s2");
    EXPECT_EQ(partition["mount_point"], "");
    EXPECT_EQ(partition["mounted_by_host"], 0);
}

// A partition that is no longer mounted when its turn comes (two units
// claiming it, or the disk tool's unmount of the whole disk taking it with
// an earlier one) is gone, not refused: nothing stays mounted, so the logout
// and the unit's unmount succeed, and the tool runs once for it.
TEST_F(DasListTest, APartitionAlreadyUnmountedInTheSameRunIsNotAFailure) {
    attachDas("SIMDAS-01", kUnit);
    // The target device's own serial lists the same disk's partitions again.
    offer("stor_das_list", json::array({{{"id", 3}, {"serial_no", "DASVOL-0001"}, {"alias", "Projects"}},
                                        {{"id", 5}, {"serial_no", "SIMDAS-01"}, {"alias", "Target"}}}));
    storeEntry();
    mountPartition("disk4s2", dataPath);

    const json reply = client->logout({{"wwn", kWwn}});

    EXPECT_EQ(reply["result"], 0) << reply.dump();
    EXPECT_EQ(diskRows(), 0u);
    std::size_t runs = 0;
    const std::string all = calls();
    for (std::size_t at = 0; (at = all.find("unmountDisk " + dataPath + "\n", at)) != std::string::npos; ++at) ++runs;
    EXPECT_EQ(runs, 1u) << all;
}

// One unit's partitions are unmounted only at the mount the table shows:
// never at the mount root. The inputs are checked first.
TEST_F(DasListTest, UnmountDASVolumeOnlyAtThePartitionsOwnMount) {
    attachDas("SIMDAS-01", kUnit);
    storeEntry();
    mountPartition("disk4s2", dataPath);
    json reply = client->unmountDASVolume({{"wwn", kWwn}, {"id", 3}});
    EXPECT_EQ(reply["result"], 0) << reply.dump();
    EXPECT_EQ(reply["data"], (json::array({{{"mount_point", dataPath}, {"unmount_status", 1}}})));
    EXPECT_EQ(diskRows(), 0u);
    // Nothing left mounted: nothing to do.
    EXPECT_EQ(client->unmountDASVolume({{"wwn", kWwn}, {"id", 3}})["data"], json::array());

    mountPartition("disk4s2", root);
    const std::string before = calls();
    reply = client->unmountDASVolume({{"wwn", kWwn}, {"id", 3}});
    EXPECT_EQ(reply["result"], 200707) << reply.dump();
    EXPECT_EQ(reply["data"], (json::array({{{"mount_point", root}, {"unmount_status", 0}}})));
    EXPECT_EQ(calls().substr(before.size()).find("unmountDisk"), std::string::npos);
    EXPECT_EQ(diskRows(), 1u);
    EXPECT_TRUE(fs::exists(root));

    EXPECT_EQ(client->unmountDASVolume({{"wwn", kWwn}})["result"], 1026);
    EXPECT_EQ(client->unmountDASVolume({{"wwn", kWwn}, {"id", ""}})["result"], 1026);
    EXPECT_EQ(client->unmountDASVolume({{"wwn", "2000001378AC00FF"}, {"id", 3}})["result"], 16384);
}

}  // namespace
}  // namespace volumes_test
