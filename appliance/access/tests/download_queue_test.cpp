// The download queue against the test appliance over real HTTPS: at most
// three downloads at once, files written whole under their remote names, one
// re-login for an expired session, and the queue's own requests.
#include "appliance/access/tests/appliance_client_fixture.h"

#include "fernlink/fernlink_main_queue.h"
#include "fernlink/file_manager.h"
#include "platform/files/app_paths.h"
#include "platform/fixed_paths.h"
#include "platform/main_queue.h"
#include "platform/system_log.h"
#include "testing/file_text.h"
#include "testing/joined_thread.h"

#include <cstdlib>
#include <filesystem>
#include <set>

namespace appliance_client_test {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;

constexpr const char* kDownloadPath = "/service/fileop/download_file";

class DownloadQueueTest : public ApplianceClientTest {
protected:
    void SetUp() override {
        ApplianceClientTest::SetUp();
        if (IsSkipped()) return;
        // The suite's group folder, as the bundle's settings name it.
        testing_support::writeFile(root_ / "bundle/Contents/Resources/Config/setting.json",
                                   R"({"app_group_name": "K4PD7XWQ2N.QuillonTest"})");
        ::setenv("CORVANE_BUNDLE_ROOT", (root_ / "bundle").c_str(), 1);
        ::setenv("CORVANE_GROUP_CONTAINERS", (root_ / "Group Containers").c_str(), 1);
        group_ = platform::appGroupFolderPath();
        ASSERT_FALSE(group_.empty());
        fs::create_directories(group_ + "utility/config");
        client = std::make_unique<Fernlink_Curl>(group_, logPath());
        folder_ = root_ / "Down loads é";
        fs::create_directories(folder_);
        platform::setSystemLogSink([this](int, const std::string& text) {
            std::lock_guard<std::mutex> lock(logMutex_);
            systemLog_.push_back(text);
        });
    }
    void TearDown() override {
        platform::setSystemLogSink({});
        ApplianceClientTest::TearDown();
    }

    void loggedIn() {
        storeEntry();
        ASSERT_EQ(client->loginNAS({{"wwn", kWwn}})["result"], 0);
        storeEntry({{"nas_token", lastToken()}});
        appliance.clearRequests();
    }

    std::string localPath() const { return folder_.string() + "/"; }
    json task(const std::string& remote) const {
        return {{"wwn", kWwn},
                {"remotePath", remote},
                {"fileName", fs::path(remote).filename().string()},
                {"localPath", localPath()},
                {"totalSize", ""}};
    }
    std::set<std::string> filesInFolder() const {
        std::set<std::string> names;
        for (const auto& item : fs::directory_iterator(folder_)) names.insert(item.path().filename());
        return names;
    }
    std::vector<std::string> systemLog() {
        std::lock_guard<std::mutex> lock(logMutex_);
        return systemLog_;
    }
    static std::set<std::string> asSet(const std::vector<std::string>& list) { return {list.begin(), list.end()}; }

    fs::path folder_;
    std::mutex logMutex_;
    std::vector<std::string> systemLog_;
};

TEST_F(DownloadQueueTest, FiveDownloadsRunThreeAtOnceInArrivalOrder) {
    loggedIn();
    std::vector<std::string> remote;
    for (int n = 1; n <= 5; ++n) {
        remote.push_back("/share/files/file" + std::to_string(n) + ".bin");
        appliance.addDownload(remote.back(), std::string(1000 * n, static_cast<char>('a' + n)) + '\0' + "end");
    }
    appliance.holdDownloads(true);
    FileManager manager(group_, logPath());
    manager.insertTask(kWwn, remote, localPath());
    ASSERT_EQ(manager.taskList().size(), 5u);
    EXPECT_EQ(manager.taskList()[0], task(remote[0]));

    manager.runDownloadTask();
    EXPECT_EQ(manager.runningTaskList().size(), 3u);
    EXPECT_EQ(manager.getAllTaskList(nullptr), json({task(remote[3]), task(remote[4])}));
    appliance.waitForHeldDownloads(3);
    EXPECT_EQ(asSet(appliance.heldDownloads()), (std::set<std::string>{remote[0], remote[1], remote[2]}));

    // The first one ends: its report starts the fourth.
    ASSERT_TRUE(appliance.releaseDownload(remote[0]));
    fernlink::mainQueue().runUntil([&] { return manager.taskList().size() == 1; });
    EXPECT_EQ(manager.runningTaskList(), json({task(remote[1]), task(remote[2]), task(remote[3])}));
    appliance.waitForHeldDownloads(3);
    EXPECT_EQ(asSet(appliance.heldDownloads()), (std::set<std::string>{remote[1], remote[2], remote[3]}));
    EXPECT_EQ(readFile(folder_ / "file1.bin"), std::string(1000, 'b') + '\0' + "end");

    appliance.holdDownloads(false);
    fernlink::mainQueue().runUntil([&] { return manager.taskList().empty() && manager.runningTaskList().empty(); });
    std::set<std::string> expected;
    for (int n = 1; n <= 5; ++n) {
        const std::string name = "file" + std::to_string(n) + ".bin";
        expected.insert(name);
        EXPECT_EQ(readFile(folder_ / name), std::string(1000 * n, static_cast<char>('a' + n)) + '\0' + "end");
    }
    EXPECT_EQ(filesInFolder(), expected) << "no temporary file is left";
    EXPECT_EQ(appliance.requestCount(kDownloadPath), 5u);
    EXPECT_EQ(logins(), 0u);
    const auto body = appliance.requests().front().json();
    EXPECT_EQ(body, json({{"uid", "1001"}, {"domain", "Local"}, {"src_path", body.value("src_path", "")}}));
}

TEST_F(DownloadQueueTest, AFailedDownloadLeavesNoFile) {
    loggedIn();
    appliance.setDownloadReply("/share/broken.bin", CannedReply::text(500, "disk failure"));
    const json reply = FileManager::sharedClient().doDownloadFile(task("/share/broken.bin"));
    EXPECT_EQ(reply, json({{"result", 500}, {"resultStr", "disk failure"}, {"data", json::object()}}));
    EXPECT_TRUE(filesInFolder().empty());
    EXPECT_EQ(systemLog(), std::vector<std::string>{"download 0d"});

    // A remote name that is no file name of the folder writes nothing either.
    appliance.addDownload("/share/..", "x");
    EXPECT_EQ(FileManager::sharedClient().doDownloadFile(task("/share/.."))["result"], 200);
    EXPECT_TRUE(filesInFolder().empty());
    // Nor one with a NUL, short or long, never cut to its part before it.
    for (const std::size_t length : {std::size_t{8}, std::size_t{250}}) {
        const std::string remote = "/share/a" + std::string(1, '\0') + std::string(length, 'b');
        appliance.addDownload(remote, "x");
        EXPECT_EQ(FileManager::sharedClient().doDownloadFile(task(remote))["result"], 200) << length;
        EXPECT_TRUE(filesInFolder().empty()) << length;
    }
}

// A remote name of any length the folder takes is written whole under that
// name, and no temporary file stays behind.
TEST_F(DownloadQueueTest, LongRemoteNamesAreWrittenUnderTheirNames) {
    loggedIn();
    for (const std::size_t length : {std::size_t{20}, std::size_t{238}, std::size_t{239}, std::size_t{255}}) {
        const std::string name = std::string(length - 4, 'n') + ".bin";
        const std::string remote = "/share/long/" + name;
        appliance.addDownload(remote, "content of " + std::to_string(length));
        const json reply = FileManager::sharedClient().doDownloadFile(task(remote));
        EXPECT_EQ(reply["result"], 200) << length;
        EXPECT_EQ(filesInFolder(), std::set<std::string>{name}) << length;
        if (fs::exists(folder_ / name)) {
            EXPECT_EQ(readFile(folder_ / name), "content of " + std::to_string(length));
        }
        fs::remove(folder_ / name);
    }
}

// Only the appliance's exact texts of an expired session cost a re-login.
TEST_F(DownloadQueueTest, ExpiredSessionCostsOneRelogin) {
    const std::string remote = "/share/report.pdf";
    appliance.addDownload(remote, "%PDF-1.4 body");
    struct Row {
        std::string text;
        bool renewed;
    };
    for (const Row& row : std::vector<Row>{{"unauthorized", true}, {"Not authorized", true}, {"Unauthorized", false},
                                           {"", false}}) {
        SCOPED_TRACE(row.text);
        fs::remove(folder_ / "report.pdf");
        storeEntry();  // a token the appliance never issued
        appliance.setUnauthorizedText(row.text);
        appliance.clearRequests();
        systemLog_.clear();
        const json reply = FileManager::sharedClient().doDownloadFile(task(remote));
        EXPECT_EQ(logins(), row.renewed ? 1u : 0u);
        EXPECT_EQ(appliance.requestCount(kDownloadPath), row.renewed ? 2u : 1u);
        if (row.renewed) {
            EXPECT_EQ(reply["result"], 200);
            EXPECT_EQ(readFile(folder_ / "report.pdf"), "%PDF-1.4 body");
            EXPECT_EQ(systemLog(), (std::vector<std::string>{"download 0d", "download 1d"}));
        } else if (row.text.empty()) {
            EXPECT_EQ(reply, json::object()) << "a 401 without a body is no reply";
        } else {
            EXPECT_EQ(reply, json({{"result", 401}, {"resultStr", row.text}, {"data", json::object()}}));
        }
        EXPECT_EQ(fs::exists(folder_ / "report.pdf"), row.renewed);
    }
}

TEST_F(DownloadQueueTest, UnknownApplianceSendsNothingAndItsTaskStillEnds) {
    loggedIn();
    FileManager manager;  // made by init: it queues too
    manager.insertTask("2000001378ACFFFF", json::array({"/share/a.txt"}), localPath());
    manager.runDownloadTask();
    fernlink::mainQueue().runUntil([&] { return manager.runningTaskList().empty(); });
    EXPECT_TRUE(manager.taskList().empty());
    EXPECT_EQ(manager.getSubsysDict("2000001378ACFFFF")["errorCode"], 16384);
    EXPECT_EQ(appliance.requestCount(kDownloadPath), 0u);
    EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(DownloadQueueTest, ChosenFolderReceivesTheFilesAndACancelQueuesNothing) {
    loggedIn();
    appliance.addDownload("/share/notes.txt", "notes");
    const fs::path chooser = root_ / "chooser";
    testing_support::writeFile(chooser, "#!/bin/sh\n[ \"$1 $2\" = '--file-selection --directory' ] || exit 3\n"
                                        "echo '" + folder_.string() + "'\n");
    fs::permissions(chooser, fs::perms::owner_all);
    platform::setFixedPath("file_panel", chooser.string());
    FileManager manager(group_, logPath());
    manager.downloadFile({{"wwn", kWwn}, {"srcList", {"/share/notes.txt"}}});
    EXPECT_TRUE(manager.taskList().empty()) << "the choice comes on the main queue";
    fernlink::mainQueue().runUntil(
        [&] { return fs::exists(folder_ / "notes.txt") && manager.runningTaskList().empty(); });
    EXPECT_EQ(readFile(folder_ / "notes.txt"), "notes");

    testing_support::writeFile(chooser, "#!/bin/sh\nexit 1\n");  // the user cancels
    bool asked = false;
    manager.downloadFile({{"wwn", kWwn}, {"srcList", {"/share/notes.txt"}}});
    fernlink::mainQueue().post([&] { asked = true; });
    fernlink::mainQueue().runUntil([&] { return asked; });
    EXPECT_TRUE(manager.taskList().empty());
    EXPECT_TRUE(manager.runningTaskList().empty());
    EXPECT_EQ(appliance.requestCount(kDownloadPath), 1u);
}

// A file cut short by the connection's end is no reply: the worker's wait
// (600 s) ends at once and nothing is written.
TEST_F(DownloadQueueTest, AFileCutShortEndsTheWaitWithoutAFile) {
    loggedIn();
    appliance.setDownloadReply("/share/cut.bin", CannedReply::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n"
                                                                        "Content-Type: application/octet-stream\r\n"
                                                                        "\r\n0123456789"));
    std::chrono::nanoseconds waited{0};
    fernlink::UrlSession::setTimedWait([&](std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                                           std::chrono::nanoseconds limit, const std::function<bool()>& done) {
        waited = limit;
        cv.wait(lock, done);  // the real condition: a regression waits here and the test times out
        return true;
    });
    json reply = {{"not", "yet"}};
    bool finished = false;
    testing_support::JoinedThread worker([&] {
        reply = FileManager::sharedClient().doDownloadFile(task("/share/cut.bin"));
        fernlink::mainQueue().post([&] { finished = true; });
    });
    fernlink::mainQueue().runUntil([&] { return finished; });
    worker.join();
    EXPECT_EQ(reply, json::object());
    EXPECT_EQ(waited, std::chrono::seconds(600));
    EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(DownloadQueueTest, OnlyAPostCarriesAndAnnouncesABody) {
    loggedIn();
    appliance.addDownload("", "no path");
    const std::string url = appliance.baseUrl() + kDownloadPath;
    FileManager& manager = FileManager::sharedClient();
    const json got = manager.sendHTTPRequestHandler("GET", url, lastToken(), R"({"src_path": "x"})");
    EXPECT_EQ(got["result"], 200);
    json posted = manager.sendHTTPRequestHandler("POST", url, lastToken(), R"({"src_path": "x"})");
    EXPECT_EQ(posted["result"], 404);
    EXPECT_EQ(posted["resultStr"], "File not found");
    const auto sent = appliance.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_FALSE(sent[0].hasHeader("Content-Length"));
    EXPECT_EQ(sent[0].body, "");
    EXPECT_EQ(sent[1].header("Content-Length"), "17");
    EXPECT_EQ(sent[1].header("Content-Type"), "application/json");
    EXPECT_EQ(sent[1].header("Nasinfo"), lastToken());
    EXPECT_EQ(got["data"], json::binary(json::binary_t::container_type{'n', 'o', ' ', 'p', 'a', 't', 'h'}));
}

}  // namespace
}  // namespace appliance_client_test
