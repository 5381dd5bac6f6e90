#include "appliance/volumes/tests/volumes_fixture.h"

namespace volumes_test {
namespace {

using FileManagerTest = ApplianceStateTest;

json names(const json& reply) {
    json out = json::array();
    for (const json& e : reply["data"]["data"]) out.push_back(e["name"]);
    return out;
}

// Browse, create and refresh against the appliance's folders: the browse
// sends the session's user id and only the paging keys given; the creation
// answers the HTTP status with an empty "data", also when the appliance
// refuses it.
TEST_F(FileManagerTest, FoldersAreBrowsedCreatedAndRefreshed) {
    const json browse = {{"wwn", kWwn}, {"full_path", "/share/Vol1"}};
    json reply = client->FMBrowser(browse);
    EXPECT_EQ(reply["result"], 200) << reply.dump();
    EXPECT_EQ(names(reply), json::array());
    EXPECT_EQ(lastBody("fm_browse"), (json{{"uid", "1001"}, {"full_path", "/share/Vol1"}}));

    for (const char* name : {"Photos", "Music", "Work"}) {
        reply = client->FMCreate({{"wwn", kWwn}, {"full_path", "/share/Vol1"}, {"name", name}, {"is_das", "0"}});
        EXPECT_EQ(reply, (json{{"result", 200}, {"resultStr", "no error"}, {"data", json::object()}}));
    }
    EXPECT_EQ(lastBody("fm_create"),
              (json{{"full_path", "/share/Vol1"}, {"name", "Work"}, {"owner", "admin"}, {"is_das", "0"}}));
    EXPECT_TRUE(state->folderExists("/share/Vol1/Music"));

    reply = client->FMBrowser({{"wwn", kWwn}, {"full_path", "/share/Vol1"}, {"page", "2"}, {"page_size", 2}});
    EXPECT_EQ(names(reply), json::array({"Work"}));
    EXPECT_EQ(reply["data"]["total"], 3);
    EXPECT_EQ(lastBody("fm_browse"),
              (json{{"uid", "1001"}, {"full_path", "/share/Vol1"}, {"page", "2"}, {"page_size", 2}}));

    reply = client->FMRefresh({{"wwn", kWwn}, {"full_path", "/share/Vol1"}, {"is_das", "0"}});
    EXPECT_EQ(reply["result"], 200);
    EXPECT_EQ(names(reply), json::array({"Music", "Photos", "Work"}));
    EXPECT_EQ(lastBody("fm_refresh"), (json{{"full_path", "/share/Vol1"}, {"is_das", "0"}}));
    EXPECT_EQ(logCount("========== DASFolderRefresh start, inputDict = "), 1u);
    EXPECT_EQ(logCount("========== FMRefresh end, retDict = "), 1u);

    // A folder that exists already: the appliance's refusal as the status.
    reply = client->FMCreate({{"wwn", kWwn}, {"full_path", "/share/Vol1"}, {"name", "Work"}, {"is_das", "0"}});
    EXPECT_EQ(reply["result"], 400);
    EXPECT_EQ(reply["resultStr"], "File already exists (0x410049)");
    EXPECT_EQ(reply["data"], json::object());
    // A browse of a folder the appliance lacks hands its reply on.
    reply = client->FMBrowser({{"wwn", kWwn}, {"full_path", "/share/Vol1/None"}});
    EXPECT_EQ(reply["result"], 400);
}

TEST_F(FileManagerTest, MissingKeysSendNothing) {
    const json cases[] = {
        {{"wwn", kWwn}, {"full_path", "/share/Vol1"}, {"name", ""}, {"is_das", "0"}},
        {{"wwn", kWwn}, {"full_path", "/share/Vol1"}, {"name", "A"}},
    };
    for (const json& input : cases)
        EXPECT_EQ(client->FMCreate(input), (json{{"result", 1026}, {"resultStr", ""}, {"data", json::object()}}));
    EXPECT_EQ(client->FMBrowser({{"wwn", kWwn}, {"full_path", ""}})["result"], 1026);
    EXPECT_EQ(client->FMRefresh({{"wwn", kWwn}})["result"], 1026);
    json folder = {{"wwn", kWwn}, {"alias", "Media"}, {"vid", 1}, {"ftp", 0}, {"nfs", 0}, {"smb", 1}, {"webdav", 0}};
    EXPECT_EQ(client->addNASFolder(folder)["result"], 1026);  // no "tm_enable"
    EXPECT_EQ(client->modNASFolder({{"wwn", kWwn}, {"alias", "Media"}})["result"], 1026);
    EXPECT_EQ(client->deleteNASFolder({{"wwn", kWwn}})["result"], 1026);
    EXPECT_TRUE(appliance.requests().empty());
}

// Switches and ids travel as numbers, whether the input has texts or
// numbers; the appliance refuses texts where it takes numbers.
TEST_F(FileManagerTest, NasFoldersAreAddedChangedAndDeletedWithNumbers) {
    json reply = client->addNASFolder({{"wwn", kWwn}, {"alias", "Media"}, {"vid", "1"}, {"ftp", 0}, {"nfs", "0"},
                                       {"smb", "1"}, {"webdav", "x"}, {"tm_enable", 1}});
    EXPECT_EQ(reply, (json{{"result", 200}, {"resultStr", "no error"}, {"data", json::object()}}));
    EXPECT_EQ(lastBody("stor_nasfolder_add"), (json{{"vid", 1}, {"alias", "Media"}, {"ftp", 0}, {"nfs", 0}, {"smb", 1},
                                                    {"webdav", 0}, {"tm_enable", 1}}));
    ASSERT_EQ(state->nasFolders().size(), 1u);
    const json id = state->nasFolders()[0]["id"];
    EXPECT_TRUE(state->folderExists("/share/Vol1/Media"));

    reply = client->modNASFolder({{"wwn", kWwn}, {"folder_id", std::to_string(id.get<int>())}, {"alias", "Films"}});
    EXPECT_EQ(reply["result"], 200) << reply.dump();
    EXPECT_EQ(lastBody("stor_nasfolder_set"), (json{{"id", id}, {"alias", "Films"}}));
    reply = client->modNASFolder({{"wwn", kWwn}, {"folder_id", id}, {"alias", "Films"}, {"smb", "0"}});
    EXPECT_EQ(lastBody("stor_nasfolder_set"), (json{{"id", id}, {"alias", "Films"}, {"smb", 0}}));
    EXPECT_TRUE(state->folderExists("/share/Vol1/Films"));
    EXPECT_FALSE(state->folderExists("/share/Vol1/Media"));
    EXPECT_EQ(logCount("========== modNASFolderList start, inputDict = "), 2u);
    EXPECT_EQ(logCount("========== modNASFolder end, retDict = "), 2u);

    // Without "type" nothing is unmounted, and the folder still goes.
    reply = client->deleteNASFolder({{"wwn", kWwn}, {"folder_id", id}});
    EXPECT_EQ(reply, (json{{"result", 200}, {"resultStr", "no error"}, {"data", json::object()}}));
    EXPECT_EQ(lastBody("stor_nasfolder_del"), (json{{"id", id}}));
    EXPECT_EQ(state->nasFolders(), json::array());
    EXPECT_FALSE(state->folderExists("/share/Vol1/Films"));
    reply = client->deleteNASFolder({{"wwn", kWwn}, {"folder_id", id}});
    EXPECT_EQ(reply["result"], 400);
    EXPECT_EQ(reply["data"], json::object());
}

// The host's mount of a folder is unmounted before the appliance is asked
// to delete the folder, and once more before the repeat after a renewed
// session; the stored record keeps its place with its automatic mount off
// until the mount list no longer finds the folder.
TEST_F(FileManagerTest, DeletingAFolderTheHostMountedUnmountsItFirst) {
    ASSERT_EQ(client->addNASFolder({{"wwn", kWwn}, {"alias", "Media"}, {"vid", 1}, {"ftp", 0}, {"nfs", 0},
                                    {"smb", 1}, {"webdav", 0}, {"tm_enable", 0}})["result"],
              200);
    const json id = state->nasFolders()[0]["id"];
    ASSERT_EQ(client->getMountVolume({{"wwn", kWwn}})["data"].size(), 1u);
    ASSERT_EQ(client->mountNASVolume({{"wwn", kWwn}, {"id", id}, {"type", "NASFolder"}})["result"], 0);
    const auto rowsOfAppliance = [&] {
        std::size_t n = 0;
        for (const auto& row : volumes->rows()) n += row.source.find(appliance.host()) != std::string::npos;
        return n;
    };
    ASSERT_EQ(rowsOfAppliance(), 1u);
    client->setMountVolume({{"wwn", kWwn}, {"volume_list", json::array({{{"id", id}, {"type", "NASFolder"},
                                                                          {"auto_mount", 1}}})}});

    // The first deletion meets an expired session: one login, one repeat.
    std::vector<std::size_t> rowsAtDeletion;
    appliance.onService("stor_nasfolder_del", [&](const testing_support::RecordedRequest&) {
        rowsAtDeletion.push_back(rowsOfAppliance());
        return rowsAtDeletion.size() == 1 ? CannedReply::text(401, "Unauthorized. Not authorized")
                                          : CannedReply::json({{"result", 0}});
    });
    const std::size_t unmountsBefore = logCount("========== unmountNASVolume start");

    const json reply = client->deleteNASFolder({{"wwn", kWwn}, {"folder_id", id}, {"type", "NASFolder"}});

    EXPECT_EQ(reply, (json{{"result", 200}, {"resultStr", "no error"}, {"data", json::object()}}));
    EXPECT_EQ(rowsAtDeletion, (std::vector<std::size_t>{0u, 0u}));
    EXPECT_EQ(logCount("========== unmountNASVolume start") - unmountsBefore, 2u);
    const json stored = storedRecords();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["auto_mount"], 0);
    EXPECT_EQ(stored[0]["mount_status"], 0);
}

}  // namespace
}  // namespace volumes_test
