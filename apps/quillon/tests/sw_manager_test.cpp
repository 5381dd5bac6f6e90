/*
 * Tests the supervisor's folder syncing, its handling of servers that can't start, and its process
 * lookup, without bringing up a working server. Each test edits its own copy of the bundle and
 * then compares what lands in the group folder. Waiting is measured on a manual clock where its
 * length matters.
 */
#include "apps/quillon/config_setting.h"
#include "apps/quillon/sw_manager.h"
#include "apps/quillon/tests/quillon_fixture.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quillon_test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class Supervisor : public QuillonTest {
protected:
    // The order is the one the web stack tests use in startUp.
    void syncAll(SWManager& sw) {
        sw.SyncNginxFolder();
        sw.SyncConfigFolder();
        sw.SyncSettingData();
    }
};

TEST_F(Supervisor, FirstSyncCopiesTheBundleAndStampsTheGuiSettings) {
    SWManager sw(clock);
    EXPECT_TRUE(sw.needToSyncNginxFolder());
    syncAll(sw);
    EXPECT_FALSE(sw.needToSyncNginxFolder());
    EXPECT_EQ(readFile(group + "nginx/conf/nginx.conf"), readFile(resources / "nginx/conf/nginx.conf"));
    EXPECT_TRUE(fs::is_symlink(group + "nginx/sbin/webserver_nginx"));
    json gui = json::parse(readFile(group + "nginx/gui/setting.json"));
    EXPECT_EQ(gui["version"], "1.0.0");
    EXPECT_EQ(gui["os"], "macOS");
    EXPECT_TRUE(gui["os_version"].get<std::string>().find('.') != std::string::npos);
    EXPECT_EQ(readFile(group + "Config/setting.json"), readFile(resources / "Config/setting.json"));
}

TEST_F(Supervisor, NewBundleVersionRefreshesNginxAndSettingsButKeepsTheConfigFolder) {
    SWManager sw(clock);
    syncAll(sw);
    // Two markers with opposite fates: the stale file must go once the version changes, while the
    // user database must outlive every sync.
    writeFile(group + "nginx/stale", "x");
    writeFile(group + "Config/user_db.sqlite3", "users");
    ConfigSetting::setNginxPortToHost("9333");
    json gui = json::parse(readFile(group + "nginx/gui/setting.json"));
    gui["host_ip"] = "10.9.9.9";
    writeFile(group + "nginx/gui/setting.json", gui.dump());

    syncAll(sw);  // same version: nothing is replaced, but the shipped host IP comes back
    EXPECT_TRUE(fs::exists(group + "nginx/stale"));
    EXPECT_EQ(ConfigSetting::getNginxPortFromHost(), "9333");
    EXPECT_EQ(ConfigSetting::getHostIP(), "127.0.0.1");

    json shipped = json::parse(readFile(resources / "Config/setting.json"));
    // Only the bundle's file moves from 1.0.0 to 1.0.1; the group folder still holds the old
    // version, so a sync is due again. The port falling back from 9333 to 9300 shows that the
    // settings were replaced too.
    shipped["version"] = "1.0.1";
    writeFile(resources / "Config/setting.json", shipped.dump());
    EXPECT_TRUE(sw.needToSyncNginxFolder());
    syncAll(sw);
    EXPECT_FALSE(fs::exists(group + "nginx/stale"));
    EXPECT_EQ(ConfigSetting::getNginxPortFromHost(), "9300");
    EXPECT_EQ(readFile(group + "Config/user_db.sqlite3"), "users");
    EXPECT_EQ(ConfigSetting::getConfigsetting("version"), "1.0.1");
    EXPECT_FALSE(sw.needToSyncNginxFolder());
}

TEST_F(Supervisor, WithoutAGroupFolderNothingIsTouched) {
    // A settings file with nothing but a version leaves GroupContainerPath empty, although SetUp
    // found a path with the shipped file.
    writeFile(resources / "Config/setting.json", R"({"version": "1.0.0"})");
    fs::path cwd = fs::current_path();
    // With an empty group path, group + "nginx" is the relative path "nginx". Running from root
    // makes that root/nginx, so the keep file would show any sync that went ahead regardless.
    fs::current_path(root);
    writeFile(root / "nginx/keep", "mine");
    SWManager sw(clock);
    EXPECT_EQ(ConfigSetting::GroupContainerPath(), "");
    EXPECT_FALSE(sw.SyncNginxFolder());
    EXPECT_FALSE(sw.SyncConfigFolder());
    EXPECT_FALSE(sw.SyncSettingData());
    EXPECT_FALSE(sw.startWebService({"waitress", "websocket", "nginx"}));
    EXPECT_EQ(readFile(root / "nginx/keep"), "mine");
    EXPECT_FALSE(fs::exists(root / "Config"));
    EXPECT_FALSE(fs::exists(root / "logs"));
    fs::current_path(cwd);
}

TEST_F(Supervisor, ServersThatCannotStartFailFast) {
    // One fixed answer for every port keeps the rows independent of what listens on the machine.
    processState.replace(&ConfigSetting::setPortProbe, [](int) { return true; });
    platform::ManualClock manual;
    SWManager sw(manual);
    syncAll(sw);
    struct Row {
        const char* word;
        fs::path program;
        const char* replacement;  // none: the program is missing
        std::chrono::seconds slept;
    } rows[] = {
        {"waitress", resources / "quillon_waitress_server", nullptr, 0s},
        {"websocket", resources / SWManager::websocket_name(), nullptr, 0s},
        {"nginx", resources / "nginx/sbin/webserver_nginx", nullptr, 0s},
        {"waitress", resources / "quillon_waitress_server", "#!/bin/sh\nexit 3\n", 2s},
        {"nginx", resources / "nginx/sbin/webserver_nginx", "#!/bin/sh\necho bad config\nexit 1\n", 2s},
    };
    for (const auto& r : rows) {
        // The bundle's programs are links into the build tree, so the link has to go before
        // writing, or the script would overwrite the real program. For rows without a replacement,
        // the removal is itself the case under test.
        fs::remove(r.program);
        if (r.replacement) {
            writeFile(r.program, r.replacement);
            fs::permissions(r.program, fs::perms::owner_all);
        }
        auto before = manual.slept();
        EXPECT_FALSE(sw.startWebService({r.word})) << r.word;
        // The clock's total grows across rows, so only the difference counts: 0 s when the program
        // is missing, 2 s when it starts and exits.
        EXPECT_EQ(manual.slept() - before, r.slept) << r.word << (r.replacement ? " that exits" : " missing");
    }
}

TEST_F(Supervisor, ProcessTableFindsOnlyWhatRuns) {
    SWManager sw(clock);
    auto all = sw.allProcesses();
    ASSERT_TRUE(all);
    json self = sw.getProcessByProcesName("apps_quillon_tests");
    ASSERT_FALSE(self.empty());
    bool found = false;
    // Other processes may match the same name, so the test looks for its own pid among the results
    // instead of expecting exactly one.
    for (const auto& p : self) found = found || p["pid"] == ::getpid();
    EXPECT_TRUE(found);
    json none = sw.getProcessByProcesName((resources / "quillon_waitress_server").string());
    // A JSON null also reports empty(), so the array type is checked separately.
    EXPECT_TRUE(none.is_array());
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace quillon_test
