// The daemon's start-up and its timers on the stepped clock: the appliance
// tick at once and every 30 s with the refresh on every fifth, the log file
// by edition, the single-instance check only when configured.
#include "apps/utility-daemon/tests/daemon_fixture.h"

#include "platform/files/instance_lock.h"

namespace daemon_test {
namespace {

TEST_F(DaemonTest, MountsOnEveryTickAndRefreshesAt120AndThenEvery150Seconds) {
    launch();
    run(30s, 14);  // up to 420 s
    EXPECT_EQ(refreshes, (std::vector<long>{120, 270, 420}));
    std::vector<long> every30;
    for (long t = 0; t <= 420; t += 30) every30.push_back(t);
    EXPECT_EQ(mounts, every30);
    EXPECT_FALSE(delegate->timer());  // no "supportVeltrix"
    const std::string log = logText();
    EXPECT_NE(log.find("applicationDidFinishLaunching"), std::string::npos);
    EXPECT_NE(log.find("getNASList start"), std::string::npos);
    EXPECT_NE(log.find("mountShareFolder end"), std::string::npos);
}

// A tick that blocks past several firings is followed by one firing, and
// the timer keeps its 30-second grid.
TEST_F(DaemonTest, FiringsMissedWhileATickBlocksAreNotMadeUp) {
    launch();
    delegate->setApplianceCalls({[] {}, [this] {
                                     mounts.push_back(elapsed());
                                     if (mounts.size() == 2) clock.advance(100s);  // the tick at 30 s blocks
                                 },
                                 {},
                                 {}});
    run(1s, 100);  // to 200 s, the blocked 100 s included
    // At launch, 30 (which ends at 130), then 150 and 180.
    EXPECT_EQ(mounts, (std::vector<long>{0, 30, 150, 180}));
}

// Nothing in the daemon gives finished DAS transfers back; a caller may.
TEST_F(DaemonTest, TheDasGiveBackRunsOnlyWhenCalled) {
    launch();
    int giveBacks = 0;
    delegate->setApplianceCalls({[] {}, [] {}, {}, [&] { ++giveBacks; }});
    run(30s, 10);
    EXPECT_EQ(giveBacks, 0);
    delegate->autoUnmountDASFolder();
    EXPECT_EQ(giveBacks, 1);
    const std::string log = logText();
    const std::string line = "auto_unmount_dasvolumes_from_middleware start";
    const std::size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(line, first + 1), std::string::npos);  // written before and after
}

TEST_F(DaemonTest, ACounterThatIsNoNumberReadsAsZero) {
    launch();
    delegate->setNasSlpScanInterval("four");
    delegate->checkNAS();
    EXPECT_EQ(delegate->nasSlpScanInterval(), "1");
    delegate->setNasSlpScanInterval("4");
    delegate->checkNAS();
    EXPECT_EQ(delegate->nasSlpScanInterval(), "0");
    EXPECT_EQ(refreshes.size(), 1u);
}

TEST_F(DaemonTest, TheSingleInstanceCheckRunsOnlyWhenSupportVeltrixIsOne) {
    const struct {
        const char* name;
        std::optional<json> settings;
        const char* file;
        bool checks;
    } cases[] = {
        {"number 1", json{{"supportVeltrix", 1}}, "setting.json", true},
        {"text 1", json{{"supportVeltrix", "1"}}, "setting.json", true},
        {"only Setting.json", json{{"supportVeltrix", 1}}, "Setting.json", true},
        {"0", json{{"supportVeltrix", 0}}, "setting.json", false},
        {"2", json{{"supportVeltrix", 2}}, "setting.json", false},
        {"missing key", json{{"AppPath", "/x"}}, "setting.json", false},
        {"no file", std::nullopt, "setting.json", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(group + "utility/config/setting.json");
        fs::remove(group + "utility/config/Setting.json");
        if (c.settings) writeSettings(*c.settings, c.file);
        delegate.reset();
        launch();
        EXPECT_EQ(delegate->timer().has_value(), c.checks);
        // A change of the file later does not matter until the next launch.
        writeSettings({{"supportVeltrix", c.checks ? 0 : 1}});
        run(30s);
        EXPECT_EQ(delegate->timer().has_value(), c.checks);
        if (c.checks) {
            EXPECT_EQ(timers->fireCount(*delegate->timer()), 1u);
        }
    }
}

TEST_F(DaemonTest, TheLogFileFollowsTheEdition) {
    EXPECT_EQ(AppDelegate::logFilePath(group), group + "utility/logs/VeltrixLumenoDaemon.txt");
    writeDaemonInfo({{"Vender name", "PARVEX"}});
    EXPECT_EQ(AppDelegate::logFilePath(group), group + "utility/logs/VeltrixLumenoDaemon.txt");
    writeDaemonInfo({{"Vender name", "TESSALY"}});
    EXPECT_EQ(AppDelegate::logFilePath(group), group + "utility/logs/TESSALYUtilityDaemon.txt");
    launch();
    EXPECT_TRUE(fs::exists(group + "utility/logs/TESSALYUtilityDaemon.txt"));
}

TEST_F(DaemonTest, TheGroupFolderComesFromTheMainBundleAndIsNeverRelative) {
    EXPECT_EQ(AppDelegate::GroupContainerPath(), group);
    testing_support::writeFile(mainBundle + "/Contents/Resources/Config/setting.json", R"({"version": "1"})");
    EXPECT_EQ(AppDelegate::GroupContainerPath(), "");
    // Without a group folder nothing is scheduled and nothing is written.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    launch();
    fs::current_path(before);
    EXPECT_FALSE(delegate->nasTimer());
    EXPECT_TRUE(mounts.empty());
    EXPECT_FALSE(fs::exists(dir.file("utility")));
}

TEST_F(DaemonTest, OneInstanceHoldsTheGroupFoldersLock) {
    const platform::InstanceLock first(group, "CorvaneUtilityDaemon.lock");
    EXPECT_FALSE(first.heldElsewhere());
    EXPECT_EQ(first.failure(), "");
    // Another open file description of the same lock file counts as another instance.
    const platform::InstanceLock second(group, "CorvaneUtilityDaemon.lock");
    EXPECT_TRUE(second.heldElsewhere());
    const platform::InstanceLock none("", "CorvaneUtilityDaemon.lock");
    EXPECT_FALSE(none.heldElsewhere());
    EXPECT_NE(none.failure(), "");
}

}  // namespace
}  // namespace daemon_test
