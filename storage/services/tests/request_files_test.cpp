// Request files to the suite's other programs: each request answered by the
// peer program of testing/ (a real child process) at a chosen poll, answered
// late, or never; the caller's poll runs on a stepped clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/files/json_file.h"
#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"
#include "storage/transport/transport_clock.h"
#include "testing/file_text.h"
#include "testing/stepped_clock.h"
#include "testing/temp_dir.h"
#include "tidecore/request_files.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::seconds;
using testing_support::readFile;
using testing_support::writeFile;

const std::string kPeer = CORVANE_BINARY_DIR "/testing/programs/corvane_command_peer";

class RequestFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("CORVANE_GROUP_CONTAINERS", dir.path().c_str(), 1);
        group = dir.path() + "/K4PD7XWQ2N.Quillon/Library/Application Support/";
        fs::create_directories(group + "utility/command");
        const std::string heading = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n";
        writeFile(dir.file("route"), heading + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n");
        writeFile(dir.file("route6"), "");
        platform::setFixedPath("route_table", dir.file("route"));
        platform::setFixedPath("route_table6", dir.file("route6"));
        tidecore::setTransportClock(&clock);
    }
    void TearDown() override {
        clock.release();
        if (caller.joinable()) caller.join();
        tidecore::setTransportClock(nullptr);
        ::unsetenv("CORVANE_GROUP_CONTAINERS");
        platform::setFixedPath("route_table", "");
        platform::setFixedPath("route_table6", "");
    }
    std::string file(const char* name) { return group + "utility/command/" + name; }

    // Runs the peer on FILE with ANSWER: the request it found, or null when
    // it found none waiting.
    json answer(const char* name, const json& reply) {
        platform::ChildSpec spec;
        spec.program = kPeer;
        spec.arguments = {file(name), reply.dump()};
        spec.timeLimit = std::chrono::milliseconds(20000);
        const auto r = platform::runChild(spec);
        if (!r.succeeded()) return nullptr;
        return json::parse(r.standardOutput);
    }
    // Starts CALL on its own thread and waits until it sleeps in its poll.
    void start(std::function<void()> call) {
        caller = std::thread(std::move(call));
        ASSERT_TRUE(clock.waitForSleepers());
    }
    // Lets N polls pass without an answer.
    void idlePolls(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(clock.advanceAndSettle(seconds(1)));
    }
    // Lets the caller take the answer and end.
    void finish() {
        clock.advance(seconds(1));
        caller.join();
    }

    testing_support::TempDir dir;
    testing_support::SteppedClock clock;
    std::thread caller;
    std::string group;
};

TEST_F(RequestFiles, NasListAnsweredAtOnceAndLate) {
    for (int late : {0, 3}) {
        char output[OBJCBRIDGE_NAS_LIST_SIZE] = "untouched";
        uint32_t rc = 0xFFFF;
        const auto begin = clock.now();
        start([&] { rc = objcbridge_getNASList(output); });
        idlePolls(late);
        const json request = answer("command.json", {{"status", "done"}, {"output", "nas-1,nas-2"}});
        EXPECT_EQ(request["command"], "NASList");
        finish();
        EXPECT_EQ(rc, 0u);
        EXPECT_STREQ(output, "nas-1,nas-2");
        // The answer is read at the poll after it came: 3 s late is the fourth read.
        EXPECT_EQ(clock.now() - begin, seconds(late + 1));
    }
}

TEST_F(RequestFiles, NoAnswerTimesOutWithoutCopying) {
    platform::ManualClock manual;
    tidecore::setTransportClock(&manual);
    char output[64] = "untouched";
    EXPECT_EQ(objcbridge_getNASList(output), 0x102u);
    EXPECT_STREQ(output, "untouched");
    EXPECT_EQ(manual.slept(), seconds(60));

    OnlineUpdateList list{};
    EXPECT_EQ(objcbridge_getOnlineUpdateData(&list), 0x102u);
    EXPECT_EQ(list.oul_u32Count, 0u);
    const OnlineUpdateItems noItems{};
    EXPECT_EQ(objcbridge_startOnlineUpdate(&noItems), 1u);
    // A request file that cannot be written is never answered.
    fs::remove_all(group + "utility/command");
    char errDesc[OBJCBRIDGE_ERROR_TEXT_SIZE] = "";
    EXPECT_EQ(objcbridge_mountShareFolder("smb://h/s", "s", "u", "p", errDesc), 0x102u);
}

TEST_F(RequestFiles, MountKeepsThePasswordPrivateAndRemovesIt) {
    char errDesc[OBJCBRIDGE_ERROR_TEXT_SIZE] = "";
    uint32_t rc = 0;
    start([&] { rc = objcbridge_mountShareFolder("smb://10.0.0.5/share", "share", "jo", "s3cret", errDesc); });
    const json request = answer("command.json", {{"status", "done"}, {"errCode", 17}, {"errDesc", "File exists"}});
    EXPECT_EQ(request["fileMode"], 0600);
    EXPECT_EQ(request["password"], "s3cret");
    EXPECT_EQ(request["mountDir"], group + "ShareFolder/share");
    EXPECT_EQ(request["urlPath"], "smb://10.0.0.5/share");
    finish();
    EXPECT_EQ(rc, 17u);
    EXPECT_STREQ(errDesc, "File exists");
    EXPECT_FALSE(fs::exists(file("command.json")));

    for (const char* folder : {"", ".", "..", "../../etc", "a/b"}) {
        EXPECT_EQ(objcbridge_mountShareFolder("smb://h/s", folder, "u", "p", errDesc), 0x402u) << folder;
        EXPECT_FALSE(fs::exists(file("command.json"))) << folder;
    }
}

TEST_F(RequestFiles, EventSettingsChangeOnlyKeysThatAreThere) {
    const struct {
        const char* before;
        bool level;
        uint32_t value;
        json after;
    } cases[] = {
        {R"({"startup": 0, "level": "1"})", true, 3, {{"startup", 0}, {"level", "3"}}},
        {R"({"startup": 1})", true, 3, {{"startup", 1}}},
        {R"({"startup": 0, "level": "1"})", false, 0xFF, {{"startup", -1}, {"level", "1"}}},
        {R"({"level": "2"})", false, 1, {{"level", "2"}}},
    };
    for (const auto& c : cases) {
        writeFile(file("Event.json"), c.before);
        EXPECT_EQ(c.level ? objcbridge_setNotificationLevel(c.value) : objcbridge_notificationDaemonTurnOnOff(c.value),
                  0u);
        EXPECT_EQ(platform::readJsonFile(file("Event.json")), c.after) << c.before;
    }
    writeFile(file("Event.json"), "[1, 2]");
    EXPECT_EQ(objcbridge_setNotificationLevel(4), 0u);
    EXPECT_EQ(readFile(file("Event.json")), "[1, 2]");
}

TEST_F(RequestFiles, OnlineUpdateDataFillsAtMostTheListsRoom) {
    json output = json::array();
    for (int i = 0; i < 40; ++i)
        output.push_back({{"Version", "1.0." + std::to_string(i)}, {"ProductID", "V" + std::to_string(i)},
                          {"Size", 1000 + i}, {"Log", "fixes"}});
    OnlineUpdateList list{};
    uint32_t rc = 0xFFFF;
    start([&] { rc = objcbridge_getOnlineUpdateData(&list); });
    idlePolls(1);
    EXPECT_EQ(answer("OnlineUpdate.json", {{"status", "done"}, {"output", output}})["command"],
              "getOnlineUpdateData");
    finish();
    EXPECT_EQ(rc, 0u);
    ASSERT_EQ(list.oul_u32Count, ONLINE_UPDATE_MAX_RECORDS);
    EXPECT_STREQ(list.oul_aRecords[31].our_acVersion, "1.0.31");
    EXPECT_STREQ(list.oul_aRecords[31].our_acProductId, "V31");
    EXPECT_EQ(list.oul_aRecords[31].our_s64Size, 1031);
    EXPECT_STREQ(list.oul_aRecords[0].our_acLog, "fixes");

    // Without the internet the request is written and not waited for.
    writeFile(dir.file("route"), "");
    EXPECT_EQ(objcbridge_getOnlineUpdateData(&list), 1u);
    EXPECT_EQ(platform::readJsonFile(file("OnlineUpdate.json"))->value("status", ""), "todo");
    const OnlineUpdateItems noItems{};
    EXPECT_EQ(objcbridge_startOnlineUpdate(&noItems), 1u);
}

TEST_F(RequestFiles, OnlineUpdateStartAndStatus) {
    OnlineUpdateItems items{};
    items.oui_u32ItemCount = 2;
    std::strcpy(items.oui_acLogId, "log-7");
    for (int i = 0; i < 2; ++i) {
        items.oui_aItems[i].oui_s32DeviceId = 40 + i;
        std::strcpy(items.oui_aItems[i].oui_acModel, "VX-16");
        std::snprintf(items.oui_aItems[i].oui_acWwn, sizeof items.oui_aItems[i].oui_acWwn, "2000-0001-55%02d", i);
    }
    uint32_t rc = 0xFFFF;
    start([&] { rc = objcbridge_startOnlineUpdate(&items); });
    const json request = answer("OnlineUpdate.json", {{"status", "upgrading"}});
    EXPECT_EQ(request["item_count"], 2);
    EXPECT_EQ(request["command"], "startOnlineUpdataFW");
    EXPECT_EQ(request["log_id"], "log-7");
    EXPECT_EQ(request["items"][1], json({{"wwn", "2000-0001-5501"}, {"device_id", "41"}, {"model", "VX-16"}}));
    finish();
    EXPECT_EQ(rc, 0u);

    platform::ManualClock manual;
    tidecore::setTransportClock(&manual);
    const struct {
        const char* status;
        uint32_t result;
    } statuses[] = {{"upgrade_ok", 0}, {"upgrading", 1}, {"download_ok", 2}};
    for (const auto& s : statuses) {
        platform::writeJsonFile(file("OnlineUpdate.json"),
                                {{"status", s.status},
                                 {"item_count", 1},
                                 {"items", {{{"wwn", "2000-0001-5500"}, {"device_id", 40}, {"model", "VX-16"},
                                             {"fw_percentage", 80}, {"cpld_percentage", 20}, {"total_percentage", 50}}}}});
        OnlineUpdateItems status{};
        EXPECT_EQ(objcbridge_getOnlineUpdateStatus(&status), s.result) << s.status;
        EXPECT_EQ(status.oui_u32ItemCount, 1u);
        EXPECT_EQ(status.oui_aItems[0].oui_s32DeviceId, 40);
        EXPECT_EQ(status.oui_aItems[0].oui_s32FwPercentage, 80);
        EXPECT_EQ(status.oui_aItems[0].oui_s32TotalPercentage, 50);
        EXPECT_STREQ(status.oui_aItems[0].oui_acWwn, "2000-0001-5500");
    }
    // A count beyond the items' array (or below zero) is not handed to the caller.
    for (const int64_t count : {int64_t{1000}, int64_t{-1}}) {
        platform::writeJsonFile(file("OnlineUpdate.json"), {{"status", "upgrading"}, {"item_count", count}});
        OnlineUpdateItems status{};
        EXPECT_EQ(objcbridge_getOnlineUpdateStatus(&status), 1u);
        EXPECT_EQ(status.oui_u32ItemCount, count < 0 ? 0u : ONLINE_UPDATE_MAX_ITEMS) << count;
    }
    writeFile(file("OnlineUpdate.json"), "not json");
    OnlineUpdateItems none{};
    EXPECT_EQ(objcbridge_getOnlineUpdateStatus(&none), 1u);
}

}  // namespace
