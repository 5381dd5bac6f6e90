#include "appliance/volumes/tests/volumes_fixture.h"

namespace volumes_test {
namespace {

class QuickferryTest : public ApplianceStateTest {
protected:
    json addInput(const std::string& source, const std::string& dest = "/share/Vol1/dst") const {
        return {{"wwn", kWwn},        {"src_list", json::array({source})}, {"dest_path", dest},
                {"mode", "copy"},     {"direction", "in"},                 {"policy", "overwrite"},
                {"schedule", "none"}, {"max_speed", "0"},                  {"switch", "on"}};
    }
    json progress(const json& taskIds) {
        return client->QuickferryTaskGetProgress({{"wwn", kWwn}, {"task_id", taskIds}});
    }
    json storedTasks() {
        const json entry = storedEntry();
        return entry.contains("quickferry") ? entry["quickferry"].value("task", json()) : json();
    }
};

// A task is added, listed, launched and followed to its end on the
// appliance; another is cancelled; the host's record of the first one is
// made by the first add and found in the registry.
TEST_F(QuickferryTest, ATaskIsAddedLaunchedFollowedAndCancelled) {
    json reply = client->QuickferryTaskAdd(addInput("/share/Vol1/src"));
    ASSERT_EQ(reply["result"], 200) << reply.dump();
    const json taskId = reply["data"]["data"]["task_id"];
    json sent = addInput("/share/Vol1/src");
    sent.erase("wwn");
    sent.update({{"uid", "1001"}, {"domain", "Local"}});
    EXPECT_EQ(lastBody("qft_update"), sent);

    reply = client->QuickferryTaskList({{"wwn", kWwn}});
    EXPECT_EQ(lastBody("qft_list"), (json{{"uid", "1001"}, {"domain", "Local"}}));
    ASSERT_EQ(reply["result"], 0) << reply.dump();
    ASSERT_EQ(reply["data"]["data"].size(), 1u);
    const json listed = reply["data"]["data"][0];
    EXPECT_EQ(listed["src_list"], "[\"/share/Vol1/src\"]");
    EXPECT_EQ(listed["dest_path"], "\\/share\\/Vol1\\/dst");

    // The host's record: the first add makes the list.
    EXPECT_EQ(client->getQuickferryTaskInConfig({{"wwn", kWwn}}), (json{{"result", 0}, {"resultStr", "no error"}}));
    EXPECT_EQ(client->addQuickferryTaskToConfig({{"wwn", kWwn}, {"task", listed}}),
              (json{{"result", 0}, {"resultStr", "no error"}, {"data", json::object()}}));
    reply = client->getQuickferryTaskInConfig({{"wwn", kWwn}});
    EXPECT_EQ(reply["data"], json::array({listed}));
    EXPECT_EQ(storedTasks(), json::array({listed}));

    EXPECT_EQ(progress(json::array({taskId}))["data"]["data"][0]["progress"]["info"], "Waiting");
    EXPECT_EQ(client->QuickferryTaskLaunch({{"wwn", kWwn}, {"task_id", taskId}})["result"], 200);
    EXPECT_EQ(lastBody("qft_launch"), (json{{"uid", "1001"}, {"domain", "Local"}, {"task_id", taskId}}));
    std::vector<std::string> seen;
    for (int i = 0; i < 5 && (seen.empty() || seen.back() != "Done"); ++i)
        seen.push_back(progress(json::array({taskId}))["data"]["data"][0]["progress"]["info"]);
    EXPECT_EQ(seen, (std::vector<std::string>{"Running", "Done"}));
    EXPECT_EQ(lastBody("qft_get_progress"),
              (json{{"uid", "1001"}, {"domain", "Local"}, {"task_id_list", json::array({taskId})}}));

    // Added and started at once, then cancelled.
    json launchInput = addInput("/share/Vol1/more");
    launchInput.erase("schedule");
    launchInput.erase("switch");
    reply = client->QuickferryTaskAddAndLaunch(launchInput);
    ASSERT_EQ(reply["result"], 200) << reply.dump();
    const json second = reply["data"]["data"]["task_id"];
    EXPECT_EQ(client->QuickferryTaskCancel({{"wwn", kWwn}, {"task_id", second}})["result"], 200);
    EXPECT_EQ(state->task(second.get<std::string>())["progress"]["info"], "Cancel");

    // Removal: without a task id the request still goes, with the empty text.
    EXPECT_EQ(client->QuickferryTaskDelete({{"wwn", kWwn}})["result"], 400);
    EXPECT_EQ(lastBody("qft_remove"), (json{{"uid", "1001"}, {"domain", "Local"}, {"task_id", ""}}));
    EXPECT_EQ(client->QuickferryTaskDelete({{"wwn", kWwn}, {"task_id", second}})["result"], 200);
    EXPECT_TRUE(state->task(second.get<std::string>()).is_null());
    client->QuickferryTaskGetProgress({{"wwn", kWwn}});
    EXPECT_EQ(lastBody("qft_get_progress"), (json{{"uid", "1001"}, {"domain", "Local"}, {"task_id_list", json::array()}}));
}

TEST_F(QuickferryTest, TheLockTravelsAsANumberAndMissingKeysSendNothing) {
    EXPECT_EQ(client->QuickferrySetLock({{"wwn", kWwn}, {"lock", "1"}})["result"], 200);
    EXPECT_EQ(lastBody("qft_das_mount_lock"), (json{{"lock", 1}, {"uid", "1001"}, {"domain", "Local"}}));
    EXPECT_EQ(state->lock(), 1);
    EXPECT_EQ(logCount("========== QuickferrySetLock start =========="), 1u);
    EXPECT_EQ(logCount("QuickferrySetLock start, inputDict"), 0u);
    appliance.clearRequests();

    const json refused = {{"result", 1026}, {"resultStr", ""}, {"data", json::object()}};
    EXPECT_EQ(client->QuickferrySetLock({{"wwn", kWwn}, {"lock", ""}}), refused);
    EXPECT_EQ(client->QuickferrySetLock({{"wwn", kWwn}}), refused);
    json input = addInput("/a");
    input["src_list"] = json::array();
    EXPECT_EQ(client->QuickferryTaskAdd(input), refused);
    input = addInput("/a");
    EXPECT_EQ(client->QuickferryTaskModify(input), refused);  // no "task_id"
    input.erase("schedule");
    EXPECT_EQ(client->QuickferryTaskAdd(input), refused);
    EXPECT_EQ(client->QuickferryTaskLaunch({{"wwn", kWwn}})["result"], 1026);
    EXPECT_EQ(client->QuickferryTaskList({{"wwn", "2000001378AC00FF"}})["result"], 16384);
    EXPECT_TRUE(appliance.requests().empty());
}

// The add and the remove tell records apart by their task ids (a number and
// a text of the same digits are one id); only the task list is written.
TEST_F(QuickferryTest, RecordsAreAddedOnceAndRemovedByTaskId) {
    const json a = {{"task_id", "1"}, {"note", "a"}};
    const json b = {{"task_id", "2"}, {"note", "b"}};
    const json c = {{"note", "c"}};
    for (const json& task : {a, json{{"task_id", 1}, {"note", "again"}}, b, c})
        EXPECT_EQ(client->addQuickferryTaskToConfig({{"wwn", kWwn}, {"task", task}})["result"], 0);
    EXPECT_EQ(storedTasks(), json::array({a, b, c}));

    EXPECT_EQ(client->removeQuickferryTaskFromConfig({{"wwn", kWwn}, {"task", {{"task_id", "3"}}}})["result"], 0);
    EXPECT_EQ(client->removeQuickferryTaskFromConfig({{"wwn", kWwn}, {"task", {{"note", "c"}}}})["result"], 0);
    EXPECT_EQ(storedTasks(), json::array({a, b, c}));
    EXPECT_EQ(client->removeQuickferryTaskFromConfig({{"wwn", kWwn}, {"task", {{"task_id", 2}}}})["result"], 0);
    EXPECT_EQ(storedTasks(), json::array({a, c}));

    const json refused = {{"result", 1026}, {"resultStr", "invalid parameter"}, {"data", json::object()}};
    EXPECT_EQ(client->addQuickferryTaskToConfig({{"wwn", kWwn}}), refused);
    EXPECT_EQ(client->removeQuickferryTaskFromConfig({{"task", a}}), refused);
    EXPECT_EQ(client->getQuickferryTaskInConfig({{"wwn", ""}}), (json{{"result", 1026}, {"resultStr", "invalid parameter"}}));
    EXPECT_EQ(client->getQuickferryTaskInConfig({{"wwn", "2000001378AC00FF"}}),
              (json{{"result", 16384}, {"resultStr", "device not found"}}));
    EXPECT_EQ(client->addQuickferryTaskToConfig({{"wwn", "2000001378AC00FF"}, {"task", a}})["result"], 16384);
    // The rest of the entry is as it was stored.
    EXPECT_EQ(storedEntry()["nas_token"], lastToken());
}

// Two clients of one registry (the web back end adding, the daemon giving
// back) change the task list in turn: each change starts from the list as
// the other left it, never from what this client read before.
TEST_F(QuickferryTest, ClientsOfOneRegistryKeepEachOthersTasks) {
    const json a = {{"task_id", "1"}}, b = {{"task_id", "2"}}, c = {{"task_id", "3"}};
    struct Step {
        bool byOther;
        bool add;
        json task;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        json left;
    } cases[] = {
        {"adds in turn", {{false, true, a}, {true, true, b}, {false, true, c}}, json::array({a, b, c})},
        {"an add after the other's remove", {{false, true, a}, {true, true, b}, {true, false, a}, {false, true, c}},
         json::array({b, c})},
        {"a remove after the other's add", {{false, true, a}, {true, true, b}, {false, false, a}}, json::array({b})},
    };
    for (const auto& k : cases) {
        storeEntry({{"quickferry", nullptr}});
        Fernlink_Curl other(group_, logPath());
        client->getQuickferryTaskInConfig({{"wwn", kWwn}});
        other.getQuickferryTaskInConfig({{"wwn", kWwn}});
        for (const Step& step : k.steps) {
            Fernlink_Curl& by = step.byOther ? other : *client;
            const json input = {{"wwn", kWwn}, {"task", step.task}};
            EXPECT_EQ((step.add ? by.addQuickferryTaskToConfig(input) : by.removeQuickferryTaskFromConfig(input))["result"],
                      0)
                << k.name;
        }
        EXPECT_EQ(storedTasks(), k.left) << k.name;
    }
}

// The first task of the appliance's list whose paths lie on exported DAS
// units is recorded with those units, each once, and its start progress.
TEST_F(QuickferryTest, TheFirstTaskOnDasVolumesIsRecordedWithThem) {
    state->addDasUnit(3, "SN-3", "Media", {"exFAT", "HFS+"});
    state->addDasUnit(4, "SN-4", "Backup", {"exFAT"});
    for (int id : {3, 4}) ASSERT_EQ(client->DASVolumeToFolder({{"wwn", kWwn}, {"id", id}})["result"], 0);

    // Tasks as the appliance lists them.
    for (const auto& [source, dest] : std::vector<std::pair<std::string, std::string>>{
             {"/share/Vol1/nothing", "/share/Vol1/dst"},
             {"/DAS/das3_p2/photos", "/DAS/das3_p1/in"},
             {"/DAS/das4_p1/later", "/share/Vol1/dst"}})
        ASSERT_EQ(client->QuickferryTaskAdd(addInput(source, dest))["result"], 200);
    const json tasks = client->QuickferryTaskList({{"wwn", kWwn}})["data"]["data"];
    ASSERT_EQ(tasks.size(), 3u);

    json reply = client->addQuickferryDASTaskToConfig({{"wwn", kWwn}, {"data", tasks}});
    ASSERT_EQ(reply["result"], 0) << reply.dump();
    json expected = tasks[1];
    expected.update({{"id", json::array({3})},
                     {"mountpoint", json::array({"/DAS/das3_p1"})},
                     {"type", "DAS"},
                     {"progress", {{"info", "start"}}}});
    EXPECT_EQ(reply["data"], (json{{"wwn", kWwn}, {"task", expected}}));
    EXPECT_EQ(storedTasks(), json::array({expected}));

    // "/DAS/das4_p1" is the beginning of a longer name in the path: a plain
    // substring test counts it.
    json task = tasks[0];
    task["task_id"] = "9";
    task["src_list"] = "[\"/DAS/das4_p10/a\",\"/share/Vol1/b\"]";
    reply = client->addQuickferryDASTaskToConfig({{"wwn", kWwn}, {"data", json::array({task})}});
    EXPECT_EQ(reply["data"]["task"]["id"], json::array({4}));
    EXPECT_EQ(client->addQuickferryDASTaskToConfig({{"wwn", kWwn}, {"data", json::array({tasks[0]})}}),
              (json{{"result", 0}, {"resultStr", "no error"}, {"data", json::object()}}));

    offer("stor_volume_list", json::array());
    EXPECT_EQ(client->addQuickferryDASTaskToConfig({{"wwn", kWwn}, {"data", tasks}})["result"], 256);
    EXPECT_EQ(client->addQuickferryDASTaskToConfig({{"wwn", kWwn}, {"data", json::array()}})["result"], 1026);
    EXPECT_EQ(storedTasks().size(), 2u);
}

}  // namespace
}  // namespace volumes_test
