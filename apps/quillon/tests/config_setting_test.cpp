#include "apps/quillon/config_setting.h"
#include "apps/quillon/nginx_conf.h"
#include "apps/quillon/sw_manager.h"
#include "apps/quillon/tests/quillon_fixture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <thread>

namespace quillon_test {
namespace {

using nlohmann::json;

class Settings : public QuillonTest {
protected:
    void SetUp() override {
        QuillonTest::SetUp();
        SWManager sw(clock);
        sw.SyncNginxFolder();
        sw.SyncConfigFolder();
        sw.SyncSettingData();
        gui = group + "nginx/gui/setting.json";
        conf = group + "nginx/conf/nginx.conf";
    }
    void takePorts(std::set<int> taken) {
        processState.replace(&ConfigSetting::setPortProbe, [taken](int p) { asked.insert(p); return taken.count(p) == 0; });
    }
    static ino_t inode(const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    }
    json guiSettings() { return json::parse(readFile(gui)); }

    std::string gui, conf;
    static inline std::set<int> asked;
};

TEST_F(Settings, GroupFolderComesFromTheBundlesGroupName) {
    EXPECT_EQ(group, (root / "Group Containers/K4PD7XWQ2N.Quillon/Library/Application Support/").string());
    EXPECT_EQ(ConfigSetting::getConfigsetting("version"), "1.0.0");
    EXPECT_EQ(ConfigSetting::getConfigsetting("nothing"), std::nullopt);
}

TEST_F(Settings, FoldersAreMadeAlongAnAbsolutePathOnly) {
    ConfigSetting::createFolders(group + "logs/a/b");
    EXPECT_TRUE(fs::is_directory(group + "logs/a/b"));
    ConfigSetting::createFolders(group + "logs/a/b");  // already there: nothing to do
    EXPECT_TRUE(fs::is_directory(group + "logs/a/b"));
    writeFile(group + "file", "x");
    ConfigSetting::createFolders(group + "file/c");  // a file in the way: logged, no throw
    EXPECT_FALSE(fs::exists(group + "file/c"));
    const fs::path cwd = fs::current_path();
    fs::current_path(scratch->path());
    ConfigSetting::createFolders("relative/d");
    EXPECT_FALSE(fs::exists(fs::path(scratch->path()) / "relative"));
    fs::current_path(cwd);
}

TEST_F(Settings, SetterChangesOnlyKeysAlreadyPresent) {
    std::string path = group + "Config/setting.json";
    std::string before = readFile(path);
    EXPECT_FALSE(ConfigSetting::setConfigsetting("new_key", "x"));
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(ConfigSetting::setConfigsetting("version", "2.0"));
    EXPECT_EQ(ConfigSetting::getConfigsetting("version"), "2.0");
    EXPECT_EQ(ConfigSetting::getConfigsetting("app_group_name"), "K4PD7XWQ2N.Quillon");
}

TEST_F(Settings, WebsocketPortSearchAndStore) {
    struct Row {
        std::set<int> taken;
        const char* stored;
    } rows[] = {
        {{}, "9500"},
        {{9500, 9501, 9503}, "9502"},
        {[] { std::set<int> all; for (int p = 9500; p <= 9549; ++p) all.insert(p); return all; }(), "9549"},
    };
    for (const auto& r : rows) {
        takePorts(r.taken);
        ConfigSetting::setWebsocketport(-1);
        EXPECT_EQ(ConfigSetting::getWebsocketport(), r.stored);
    }
    ConfigSetting::setWebsocketport(9600);
    ino_t written = inode(gui);
    ConfigSetting::setWebsocketport(9600);
    EXPECT_EQ(inode(gui), written) << "the same port must not rewrite the file";
    EXPECT_EQ(guiSettings()["websocket_port"], "9600");
}

TEST_F(Settings, CheckPortAsksForTheWholePort) {
    takePorts({9500});
    asked.clear();
    EXPECT_TRUE(ConfigSetting::checkPort("950"));
    EXPECT_FALSE(ConfigSetting::checkPort("9500"));
    EXPECT_FALSE(ConfigSetting::checkPort("not a port"));
    EXPECT_EQ(asked, (std::set<int>{950, 9500}));
}

TEST_F(Settings, GuiSettingsDefaultsWithoutTheFile) {
    fs::remove(gui);
    EXPECT_EQ(ConfigSetting::getWebsocketport(), "9500");
    EXPECT_EQ(ConfigSetting::getHostIP(), "127.0.0.1");
    ConfigSetting::setHostIP("10.0.0.1");
    ConfigSetting::setWebsocketport(9501);
    EXPECT_FALSE(fs::exists(gui));
}

TEST_F(Settings, OnlyAnAddressReachesTheListenLine) {
    std::string shipped = readFile(conf);
    for (const char* bad : {"127.0.0.1; include /etc/passwd", "localhost", "::1", ""}) {
        ConfigSetting::setHostIP(bad);
        ConfigSetting::setHostIPToNginx();
        EXPECT_EQ(readFile(conf), shipped) << bad;
    }
    ConfigSetting::setHostIP("10.0.0.7");
    ConfigSetting::setHostIPToNginx();
    EXPECT_EQ(readFile(conf), *quillon::nginxconf::withListenAddress(shipped, "10.0.0.7"));
    EXPECT_NE(readFile(conf).find("        listen       10.0.0.7:9300;\n"), std::string::npos);
}

TEST_F(Settings, PortsMoveInNginxConfAndBadPortsAreRefused) {
    EXPECT_EQ(ConfigSetting::getNginxPortFromHost(), "9300");
    EXPECT_EQ(ConfigSetting::getWaitressPortFromHost(), "9350");
    EXPECT_TRUE(ConfigSetting::setNginxPortToHost("9310"));
    EXPECT_TRUE(ConfigSetting::setWaitressPortToHost("9360"));
    EXPECT_FALSE(ConfigSetting::setWaitressPortToHost("9360"));  // nothing to change
    EXPECT_FALSE(ConfigSetting::setNginxPortToHost("93;00"));
    EXPECT_EQ(ConfigSetting::getNginxPortFromHost(), "9310");
    EXPECT_EQ(ConfigSetting::getWaitressPortFromHost(), "9360");
    EXPECT_NE(readFile(conf).find("Access-Control-Allow-Origin \"http://127.0.0.1:9360\";"), std::string::npos);
    fs::remove(conf);
    EXPECT_FALSE(ConfigSetting::setNginxPortToHost("9311"));
    EXPECT_FALSE(fs::exists(conf));
    EXPECT_EQ(ConfigSetting::getNginxPortFromHost(), std::nullopt);
}

TEST_F(Settings, ConcurrentChangesAreNotLost) {
    std::thread listen([] {
        for (int p = 9301; p <= 9340; ++p) ConfigSetting::setNginxPortToHost(std::to_string(p));
    });
    std::thread proxy([] {
        for (int p = 9351; p <= 9390; ++p) ConfigSetting::setWaitressPortToHost(std::to_string(p));
    });
    std::thread websocket([] {
        for (int p = 9501; p <= 9540; ++p) ConfigSetting::setWebsocketport(p);
    });
    std::thread host([] {
        for (int i = 1; i <= 40; ++i) ConfigSetting::setHostIP("10.0.0." + std::to_string(i));
    });
    listen.join();
    proxy.join();
    websocket.join();
    host.join();
    EXPECT_EQ(ConfigSetting::getNginxPortFromHost(), "9340");
    EXPECT_EQ(ConfigSetting::getWaitressPortFromHost(), "9390");
    EXPECT_EQ(ConfigSetting::getWebsocketport(), "9540");
    EXPECT_EQ(ConfigSetting::getHostIP(), "10.0.0.40");
}

}  // namespace
}  // namespace quillon_test
