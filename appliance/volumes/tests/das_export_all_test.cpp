#include "appliance/volumes/tests/das_fixture.h"

namespace volumes_test {
namespace {

// The host sees DAS unit 3 ("DASVOL-0001") with a data partition; unit 4 is
// not cabled to it.
class ExportAllTest : public DasHostVolumesTest {
protected:
    void SetUp() override {
        DasHostVolumesTest::SetUp();
        if (IsSkipped()) return;
        state = std::make_unique<testing_support::ApplianceState>(appliance);
        state->addDasUnit(3, "DASVOL-0001", "Projects", {"HFS+"});
        state->addDasUnit(4, "DASVOL-0002", "Elsewhere", {"exFAT"});
        client->setClock(platform::systemClock());
        storeMountEntry({});
        ASSERT_EQ(client->loginNAS({{"wwn", kWwn}})["result"], 0);
        attachDas("SIMDAS-01", {{"units", {{{"lun", 0}, {"serial", "DASVOL-0001"}, {"disk", "disk4"},
                                            {"partitions", {"disk4s2"}}}}}});
        diskTool("disk4s2", "info",
                 "   Volume Name:              DAS Vol\n"
                 "   File System Personality:  Journaled HFS+\n"
                 "   Volume Total Space:       2.0 TB (1999844147200 Bytes)\n");
        diskTool("disk4", "list",
                 "/dev/disk4 (external, physical):\n"
                 "   0:      GUID_partition_scheme                        *2.0 TB     disk4\n"
                 "   1:                  Apple_HFS DAS Vol                 2.0 TB     disk4s2\n");
        appliance.clearRequests();
    }
    std::unique_ptr<testing_support::ApplianceState> state;
};

// Only the units connected to the host and not mounted there are exported;
// the others are only logged.
TEST_F(ExportAllTest, TheConnectedUnitsThatTheHostDoesNotUseAreExported) {
    json reply = client->executeAllDASVolumeToFolder({{"wwn", kWwn}});
    ASSERT_EQ(reply["result"], 0) << reply.dump();
    EXPECT_EQ(reply["resultStr"], "no error");
    ASSERT_EQ(reply["data"].size(), 1u);
    EXPECT_EQ(reply["data"][0]["data"]["id"], 3);
    EXPECT_TRUE(state->dasExported(3));
    EXPECT_FALSE(state->dasExported(4));
    EXPECT_EQ(appliance.requestCount("/service/nasuserapi", "stor_das_mount"), 1u);
    EXPECT_NE(logText().find("below das is not connected to host: "), std::string::npos);

    // Once the host mounts the partition nothing is exported.
    ASSERT_EQ(client->DASFolderToVolume({{"wwn", kWwn}, {"id", 3}})["result"], 0);
    volumes->addRow({"/dev/disk4s2", root + "/DAS Vol", "hfs", "local, nodev, nosuid, journaled"});
    appliance.clearRequests();
    reply = client->executeAllDASVolumeToFolder({{"wwn", kWwn}});
    EXPECT_EQ(reply, (json{{"result", 0}, {"resultStr", "no error"}, {"data", json::array()}}));
    EXPECT_EQ(appliance.requestCount("/service/nasuserapi", "stor_das_mount"), 0u);
    EXPECT_NE(logText().find("below das volume is mounted by host: "), std::string::npos);
}

TEST_F(ExportAllTest, WithoutADasListNothingIsExported) {
    EXPECT_EQ(client->executeAllDASVolumeToFolder({{"wwn", ""}}),
              (json{{"result", 1026}, {"resultStr", ""}, {"data", json::array()}}));
    EXPECT_EQ(client->executeAllDASVolumeToFolder({{"wwn", "2000001378AC00FF"}})["result"], 16384);
    appliance.setServiceReply("stor_das_list", CannedReply::text(500, "broken"));
    EXPECT_EQ(client->executeAllDASVolumeToFolder({{"wwn", kWwn}}),
              (json{{"result", 256}, {"resultStr", ""}, {"data", json::array()}}));
    EXPECT_FALSE(state->dasExported(3));
}

}  // namespace
}  // namespace volumes_test
