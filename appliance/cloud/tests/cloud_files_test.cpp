// Transfer logs and the configuration saved to files the user places, and
// the configuration uploaded from a file the user picks, through a stand-in
// open panel and a fixed clock.
#include "appliance/cloud/tests/cloud_fixture.h"

#include "appliance/access/multipart_body.h"
#include "appliance/access/nas_reply.h"
#include "fernlink/fernlink_main_queue.h"
#include "platform/main_queue.h"
#include "testing/joined_thread.h"
#include "platform/system_log.h"
#include "platform/time/clock.h"
#include "platform/workspace/open_panel.h"

#include <atomic>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace cloud_test {
namespace {

namespace fs = std::filesystem;
using fernlink::textOf;

constexpr const char* kLogPath = "/service/pubcld/download_log";
constexpr const char* kSyncLogPath = "/service/prsync/download_log";
constexpr const char* kExportPath = "/service/pubcld/export_config";
constexpr const char* kImportPath = "/service/pubcld/import_config";
constexpr const char* kBoundary = "-----------------------------33183571222395225404655091580";

// 14:05:30 on 3 March 2026, local time.
std::chrono::system_clock::time_point localMoment() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 3;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 30;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class CloudFilesTest : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        if (IsSkipped()) return;
        cloud->setClock(clock);
        place = root_ / "My Logs";  // a folder with a space in its name
        fs::create_directories(place);
        platform::setOpenPanelRunner([this](const platform::OpenPanelRequest& request) {
            std::lock_guard<std::mutex> lock(panelMutex);
            panels.push_back(request);
            if (answers.empty()) return std::optional<std::string>();
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        });
        platform::setSystemLogSink([this](int, const std::string& text) {
            std::lock_guard<std::mutex> lock(panelMutex);
            systemLines.push_back(text);
        });
    }
    void TearDown() override {
        platform::setOpenPanelRunner({});
        platform::setSystemLogSink({});
        CloudTest::TearDown();
    }
    // The next panel chooses PATH (nothing: it is cancelled).
    void choose(std::optional<fs::path> path, bool directory = true) {
        answers.push_back(path ? std::optional<std::string>(platform::fileUrlOfPath(path->string(), directory))
                               : std::nullopt);
    }
    void serveText(const char* path, std::string text, unsigned status = 200) {
        appliance.onPath(path, [text, status](const RecordedRequest&) { return CannedReply::text(status, text); });
    }
    std::vector<RecordedRequest> calls(const std::string& path) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : appliance.requests())
            if (r.path() == path) out.push_back(r);
        return out;
    }
    json identity() const { return {{"uid", appliance.uidOf("admin")}, {"domain", "Local"}}; }

    platform::ManualClock clock{localMoment()};
    fs::path place;
    std::mutex panelMutex;
    std::deque<std::optional<std::string>> answers;
    std::vector<platform::OpenPanelRequest> panels;
    std::vector<std::string> systemLines;
};

// A transfer log lands in the chosen folder under the clock's minute; the
// reply tells that it was written.
TEST_F(CloudFilesTest, ADownloadedLogIsSavedUnderTheClocksMinute) {
    storeLoggedInEntry();
    serveText(kLogPath, "line 1\nline 2\n");
    choose(place);

    const json reply = cloud->pubcldDownloadLog({{"wwn", kWwn}, {"type", "pubcld"}, {"taskID", "7"}});

    EXPECT_EQ(reply["result"], 200) << reply.dump();
    EXPECT_EQ(reply["data"], (json{{"data", json::array()}, {"addition", {{"download_status", 1}}}}));
    const fs::path saved = place / "transfer_log_2026_03_03_14_05.txt";
    EXPECT_EQ(fileText(saved), "line 1\nline 2\n");
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].prompt, "Save");
    EXPECT_TRUE(panels[0].canChooseFiles && panels[0].canChooseDirectories);
    json body = identity();
    body.update({{"type", "pubcld"}, {"task_id", "7"}});
    EXPECT_EQ(calls(kLogPath).at(0).json(), body);
    const std::string log = logText();
    EXPECT_NE(log.find("pubcldDownloadLog start, inputDict = "), std::string::npos);
    EXPECT_EQ(log.find("========== pubcldDownloadLog"), std::string::npos);
}

// The other outcomes of a download: a cancelled panel, a place that cannot
// be written, and replies that open no panel at all.
TEST_F(CloudFilesTest, DownloadOutcomes) {
    storeLoggedInEntry();
    serveText(kLogPath, "the log");
    choose(std::nullopt);
    json reply = cloud->pubcldDownloadLog({{"wwn", kWwn}, {"taskID", "7"}});
    EXPECT_EQ(reply["result"], 200);
    EXPECT_EQ(reply["data"], (json{{"data", json::array()}, {"addition", {{"download_status", 0}}}}));
    EXPECT_TRUE(fs::is_empty(place));
    EXPECT_EQ(calls(kLogPath).at(0).json(), identity()) << "no task_id without a type";

    choose(place / "missing");
    reply = cloud->pubcldDownloadLog({{"wwn", kWwn}});
    EXPECT_EQ(reply, (json{{"result", 1}, {"resultStr", "Failed to download transfer log"}, {"data", "the log"}}));

    panels.clear();
    const json noLog = {{"addition", {{"log_exist", 0}}}};
    appliance.onPath(kSyncLogPath, [noLog](const RecordedRequest&) { return CannedReply::json(noLog); });
    reply = cloud->prsyncDownloadLog({{"wwn", kWwn}});
    EXPECT_EQ(reply["data"], noLog);
    EXPECT_EQ(calls(kSyncLogPath).at(0).json(), identity());
    serveText(kSyncLogPath, "broken", 500);
    reply = cloud->prsyncDownloadLog({{"wwn", kWwn}, {"taskId", 3}});
    EXPECT_EQ(reply["result"], 500);
    EXPECT_EQ(reply["resultStr"], "broken");
    EXPECT_TRUE(panels.empty());
    EXPECT_EQ(calls(kSyncLogPath).at(1).json()["task_id"], 3);

    appliance.clearRequests();
    EXPECT_EQ(cloud->pubcldDownloadLog({{"wwn", ""}})["result"], 1026);
    EXPECT_EQ(cloud->pubcldExportConfig({{"wwn", "2000001378AC00FF"}})["result"], 16384);
    EXPECT_EQ(cloud->pubcldImportConfig(json::object())["result"], 1026);
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_TRUE(panels.empty());
}

// The export: one renewal after "Not authorized", then one panel; the
// configuration under the clock's minute, or "Failed to save config".
TEST_F(CloudFilesTest, TheExportSavesTheConfiguration) {
    storeCloudEntry();  // a token the appliance never issued
    serveText(kExportPath, "{config text}");
    choose(place);

    json reply = cloud->pubcldExportConfig({{"wwn", kWwn}, {"taskId", 1}});

    EXPECT_EQ(reply["result"], 200) << reply.dump();
    EXPECT_EQ(reply["data"], "{config text}");
    EXPECT_EQ(loginCount(), 1u);
    EXPECT_EQ(calls(kExportPath).size(), 2u);
    EXPECT_EQ(calls(kExportPath).back().json(), identity());
    EXPECT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].prompt, "");
    EXPECT_EQ(fileText(place / "cloud_backup_config_2026_03_03_14_05.txt"), "{config text}");

    choose(place / "missing");
    reply = cloud->pubcldExportConfig({{"wwn", kWwn}});
    EXPECT_EQ(reply["result"], 200);
    EXPECT_EQ(reply["resultStr"], "Failed to save config");
    choose(std::nullopt);
    EXPECT_EQ(cloud->pubcldExportConfig({{"wwn", kWwn}})["resultStr"], "no error");
}

// A member called on a worker thread runs its panel on the main queue.
TEST_F(CloudFilesTest, PanelsRunOnTheMainQueue) {
    storeLoggedInEntry();
    serveText(kLogPath, "from a worker");
    std::atomic<bool> panelOnMain{false};
    platform::setOpenPanelRunner([&](const platform::OpenPanelRequest&) {
        panelOnMain = platform::isMainThread();
        return std::optional<std::string>(platform::fileUrlOfPath(place.string(), true));
    });
    json reply;
    std::atomic<bool> done{false};
    {
        testing_support::JoinedThread worker([&] {
            reply = cloud->pubcldDownloadLog({{"wwn", kWwn}});
            done = true;
            fernlink::mainQueue().post([] {});
        });
        platform::mainQueue().runUntil([&] { return done.load(); });
    }
    EXPECT_TRUE(panelOnMain);
    EXPECT_EQ(reply["data"]["addition"]["download_status"], 1);
    EXPECT_EQ(fileText(place / "transfer_log_2026_03_03_14_05.txt"), "from a worker");
}

// The import's body, byte for byte, and its headers; the file name is the
// base name of the chosen file.
TEST_F(CloudFilesTest, TheImportUploadsTheExactMultipartBody) {
    storeLoggedInEntry();
    const std::string token = storedEntry()["nas_token"];
    const fs::path file = place / "cfg \"one\".txt";
    std::ofstream(file, std::ios::binary) << "a=1\nb=\xc3\xa9\n";
    appliance.onPath(kImportPath, [](const RecordedRequest&) { return CannedReply::json({{"imported", 1}}); });
    choose(file, false);

    const json reply = cloud->pubcldImportConfig({{"wwn", kWwn}});

    EXPECT_EQ(reply, (json{{"result", 200}, {"resultStr", "no error"}, {"data", {{"imported", 1}}}}));
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_TRUE(panels[0].canChooseFiles);
    EXPECT_FALSE(panels[0].canChooseDirectories);
    const auto sent = calls(kImportPath);
    ASSERT_EQ(sent.size(), 1u);
    const std::string b = kBoundary;
    const std::string expected = "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"uid\"\r\n\r\n" +
                                 appliance.uidOf("admin") + "\r\n" + "--" + b + "\r\n" +
                                 "Content-Disposition: form-data; name=\"domain\"\r\n\r\nLocal\r\n" + "--" + b +
                                 "\r\n" +
                                 "Content-Disposition: form-data; name=\"filename\"; filename=\"cfg one.txt\";\r\n" +
                                 "Content-Type: text/plain\r\n\r\n" + "a=1\nb=\xc3\xa9\n" + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(sent[0].body, expected);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].header("Content-Type"), "multipart/form-data; boundary=" + b);
    EXPECT_EQ(sent[0].header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(sent[0].header("Nasinfo"), token);
    EXPECT_NE(logText().find("========== pubcldImportConfig end, retDict = "), std::string::npos);
}

// Nothing is sent for a cancelled panel or a file that cannot be read as
// UTF-8 text; an empty file still goes out with all three parts.
TEST_F(CloudFilesTest, TheImportSendsNothingWithoutAReadableFile) {
    storeLoggedInEntry();
    appliance.onPath(kImportPath, [](const RecordedRequest&) { return CannedReply::json({{"ok", 1}}); });
    choose(std::nullopt);
    EXPECT_EQ(cloud->pubcldImportConfig({{"wwn", kWwn}}), json::object());

    const fs::path binary = place / "binary.txt";
    std::ofstream(binary, std::ios::binary) << "\xff\xfe\x00";
    for (const fs::path& unreadable : {place / "absent.txt", binary}) {
        SCOPED_TRACE(unreadable.string());
        systemLines.clear();
        choose(unreadable, false);
        const json reply = cloud->pubcldImportConfig({{"wwn", kWwn}});
        EXPECT_EQ(reply["result"], 1);
        EXPECT_EQ(textOf(reply, "resultStr").rfind("Error reading file: ", 0), 0u) << reply.dump();
        ASSERT_EQ(systemLines.size(), 1u);
        EXPECT_EQ(systemLines[0].rfind("Error reading file: ", 0), 0u);
    }
    EXPECT_TRUE(calls(kImportPath).empty());

    const fs::path empty = place / "empty.txt";
    std::ofstream(empty).close();
    choose(empty, false);
    EXPECT_EQ(cloud->pubcldImportConfig({{"wwn", kWwn}})["data"], (json{{"ok", 1}}));
    const std::string body = calls(kImportPath).at(0).body;
    EXPECT_NE(body.find("filename=\"empty.txt\";\r\nContent-Type: text/plain\r\n\r\n\r\n--"), std::string::npos) << body;
}

// Only "unauthorized" renews the import: one login, a second panel and a
// second upload; "Not authorized" comes back as it is.
TEST_F(CloudFilesTest, TheImportRenewsOnlyOnUnauthorized) {
    const fs::path file = place / "cfg.txt";
    std::ofstream(file) << "x";
    appliance.onPath(kImportPath, [](const RecordedRequest&) { return CannedReply::json({{"ok", 1}}); });

    storeCloudEntry();
    appliance.setUnauthorizedText("Not authorized");
    choose(file, false);
    json reply = cloud->pubcldImportConfig({{"wwn", kWwn}});
    EXPECT_EQ(reply["result"], 401);
    EXPECT_EQ(reply["resultStr"], "Not authorized");
    EXPECT_EQ(loginCount(), 0u);
    EXPECT_EQ(panels.size(), 1u);

    appliance.clearRequests();
    panels.clear();
    appliance.setUnauthorizedText("unauthorized");
    choose(file, false);
    choose(file, false);
    reply = cloud->pubcldImportConfig({{"wwn", kWwn}});
    EXPECT_EQ(reply["data"], (json{{"ok", 1}})) << reply.dump();
    EXPECT_EQ(loginCount(), 1u);
    EXPECT_EQ(panels.size(), 2u);
    EXPECT_EQ(calls(kImportPath).size(), 2u);
}

// File URLs from the panel are real paths: escapes decoded.
TEST(OpenPanelPathsTest, FileUrlsAndPaths) {
    EXPECT_EQ(platform::fileUrlOfPath("/tmp/My Logs", true), "file:///tmp/My%20Logs/");
    EXPECT_EQ(platform::pathOfFileUrl("file:///tmp/My%20Logs/%C3%A9t%C3%A9/"), "/tmp/My Logs/\xc3\xa9t\xc3\xa9/");
    EXPECT_EQ(platform::pathOfFileUrl("file://localhost/tmp/a%2"), "/tmp/a%2");
    EXPECT_EQ(platform::pathOfFileUrl(platform::fileUrlOfPath("/a b/c%d\"e", false)), "/a b/c%d\"e");
    // The upload's file name: the base name, without what would end its parameter or line.
    EXPECT_EQ(fernlink::multipartFileName("/x/My Logs/a\"b\r\nc.txt"), "abc.txt");
}

}  // namespace
}  // namespace cloud_test
