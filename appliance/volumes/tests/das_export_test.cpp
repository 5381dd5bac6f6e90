#include "appliance/volumes/tests/volumes_fixture.h"

namespace volumes_test {
namespace {

class DasExportTest : public ApplianceStateTest {
protected:
    void SetUp() override {
        ApplianceStateTest::SetUp();
        if (IsSkipped()) return;
        state->addDasUnit(3, "SN-3", "Media", {"exFAT", "HFS+"});
        state->addDasUnit(4, "SN-4", "Backup", {"exFAT"});
    }
    // A task on the appliance from SOURCE, recorded on the host; its task id.
    std::string recordedTask(const std::string& source, bool launch) {
        const json input = {{"wwn", kWwn},        {"src_list", json::array({source})}, {"dest_path", "/share/Vol1/dst"},
                            {"mode", "copy"},     {"direction", "in"},                 {"policy", "overwrite"},
                            {"schedule", "none"}, {"max_speed", "0"},                  {"switch", "on"}};
        const std::string id = client->QuickferryTaskAdd(input)["data"]["data"]["task_id"];
        if (launch) {
            EXPECT_EQ(client->QuickferryTaskLaunch({{"wwn", kWwn}, {"task_id", id}})["result"], 200);
        }
        const json listed = client->QuickferryTaskList({{"wwn", kWwn}})["data"]["data"];
        for (const json& task : listed)
            if (task["task_id"] == id) {
                EXPECT_EQ(client->addQuickferryDASTaskToConfig({{"wwn", kWwn}, {"data", json::array({task})}})["result"], 0);
            }
        return id;
    }
    json storedTaskIds() {
        json ids = json::array();
        const json entry = storedEntry();
        if (entry.contains("quickferry"))
            for (const json& task : entry["quickferry"].value("task", json::array())) ids.push_back(task["task_id"]);
        return ids;
    }
    static json taskIds(const json& reply) {
        json ids = json::array();
        for (const json& task : reply["data"]) ids.push_back(task["task_id"]);
        return ids;
    }
};

TEST_F(DasExportTest, AUnitIsExportedAndGivenBack) {
    EXPECT_EQ(client->DASVolumeToFolder({{"wwn", kWwn}, {"id", "3"}})["result"], 0);
    EXPECT_EQ(lastBody("stor_das_mount"), (json{{"id", "3"}}));
    EXPECT_TRUE(state->dasExported(3));
    EXPECT_TRUE(state->folderExists("/DAS/das3_p2"));
    EXPECT_EQ(client->DASFolderToVolume({{"wwn", kWwn}, {"id", 3}})["result"], 0);
    EXPECT_FALSE(state->dasExported(3));
    EXPECT_FALSE(state->folderExists("/DAS/das3_p2"));

    appliance.clearRequests();
    EXPECT_EQ(client->DASVolumeToFolder({{"wwn", kWwn}, {"id", ""}}),
              (json{{"result", 1026}, {"resultStr", ""}, {"data", json::object()}}));
    EXPECT_TRUE(appliance.requests().empty());
    // An empty id is still asked for, and the appliance knows no such unit.
    EXPECT_NE(client->DASFolderToVolume({{"wwn", kWwn}, {"id", ""}})["result"], 0);
    EXPECT_EQ(lastBody("stor_das_umount"), (json{{"id", ""}}));
}

// The appliance's mount points go into the DAS volume records, and come back
// with the host's volume names where a record's partition has one.
TEST_F(DasExportTest, MountPointsAreStoredAndNamed) {
    const json partitions = json::array({{{"bsd_name", "disk4s1"}, {"partition_seq", "1"}, {"vol_name", "Media"}},
                                         {{"bsd_name", "disk4s2"}, {"partition_seq", "2"}, {"vol_name", "Photos"}}});
    storeEntry({{"das_volume", json::array({{{"id", "3"}, {"alias", "Media"}, {"PartitionObjects", partitions}}})},
                {"nas_token", lastToken()}});
    for (int id : {3, 4}) ASSERT_EQ(client->DASVolumeToFolder({{"wwn", kWwn}, {"id", id}})["result"], 0);

    const json reply = client->ListDASVolumeMountPoint({{"wwn", kWwn}, {"id", "-1"}});

    EXPECT_EQ(lastBody("stor_das_unexport_list"), (json{{"id", -1}}));
    ASSERT_EQ(reply["result"], 0) << reply.dump();
    const json entries = reply["data"]["data"];
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (json{{"das_id", 3}, {"mountpoint", "/DAS/das3_p1"}, {"filesystem", "exFAT"}, {"vol_name", "Media"}}));
    EXPECT_EQ(entries[1]["vol_name"], "Photos");
    EXPECT_FALSE(entries[2].contains("vol_name"));  // unit 4 has no record
    const json stored = storedEntry()["das_volume"];
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["PartitionObjects"][1]["device_mountpoint"], "/DAS/das3_p2");
    EXPECT_EQ(logCount("========== ListDASVolumeMountPorint start, inputDict = "), 1u);

    // An id without digits travels as the number 0, which names no unit.
    EXPECT_EQ(client->ListDASVolumeMountPoint({{"wwn", kWwn}, {"id", "x"}})["data"]["data"], json::array());
    EXPECT_EQ(lastBody("stor_das_unexport_list"), (json{{"id", 0}}));
}

// Tasks are followed on the appliance until they are done; the units of a
// finished task go back to the host and its record goes, unless an
// unfinished task still uses one of them; a give-back that fails keeps the
// record for the next pass.
TEST_F(DasExportTest, FinishedTasksGiveTheirUnitsBack) {
    state->setProgressStep(100);  // a launched task reads "Done" at once
    for (int id : {3, 4}) ASSERT_EQ(client->DASVolumeToFolder({{"wwn", kWwn}, {"id", id}})["result"], 0);
    const std::string a = recordedTask("/DAS/das3_p1/photos", true);
    const std::string b = recordedTask("/DAS/das4_p1/music", true);
    const std::string c = recordedTask("/DAS/das4_p1/films", false);
    ASSERT_EQ(storedTaskIds(), json::array({a, b, c}));

    json reply = client->auto_unmount_dasvolumes_from_middleware();

    EXPECT_EQ(reply["result"], 0);
    EXPECT_EQ(reply["resultStr"], "no error");
    EXPECT_EQ(taskIds(reply), json::array({a}));
    EXPECT_EQ(reply["data"][0]["wwn"], kWwn);
    EXPECT_EQ(reply["data"][0]["progress"]["info"], "Done");
    EXPECT_FALSE(state->dasExported(3));
    EXPECT_TRUE(state->dasExported(4));  // c, not yet done, uses it too
    EXPECT_EQ(storedTaskIds(), json::array({b, c}));

    // c is gone from the appliance: it has no progress, so it is neither
    // done nor holding b's unit, and stays recorded.
    EXPECT_EQ(client->QuickferryTaskDelete({{"wwn", kWwn}, {"task_id", c}})["result"], 200);
    reply = client->auto_unmount_dasvolumes_from_middleware();
    EXPECT_EQ(taskIds(reply), json::array({b}));
    EXPECT_FALSE(state->dasExported(4));
    EXPECT_EQ(storedTaskIds(), json::array({c}));

    // A record of a done task whose second unit is not exported: the first
    // goes back, the task stays recorded and is not reported.
    ASSERT_EQ(client->DASVolumeToFolder({{"wwn", kWwn}, {"id", 3}})["result"], 0);
    ASSERT_EQ(client->addQuickferryTaskToConfig({{"wwn", kWwn}, {"task", {{"task_id", a}, {"id", {3, 4}}}}})["result"], 0);
    reply = client->auto_unmount_dasvolumes_from_middleware();
    EXPECT_EQ(reply["data"], json::array());
    EXPECT_FALSE(state->dasExported(3));
    EXPECT_EQ(storedTaskIds(), json::array({c, a}));
    EXPECT_EQ(logCount("========== auto_unmount_dasvolumes_from_middleware start =========="), 3u);
}

}  // namespace
}  // namespace volumes_test
