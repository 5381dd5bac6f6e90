// Event notifications against the simulated subsystem behind the storage
// client: the starting point, the new events from there with the level
// filter, the sequence wrap, and the main application started from an
// opened notification.
#include "apps/utility-daemon/tests/daemon_fixture.h"

#include "testing/fifo_capture.h"
#include "testing/simulated_storage.h"

#include <sys/stat.h>

namespace daemon_test {
namespace {

class EventNotifications : public DaemonTest {
protected:
    void SetUp() override {
        DaemonTest::SetUp();
        storage = std::make_unique<testing_support::SimulatedStorage>();
        previous = center().setPresenter([this](const platform::UserNotification& n, std::function<void(bool)>) {
            shown.push_back(n);
        });
        launch();
        delegate->setSubsysArray(json::array({{{"init", "yes"}, {"wwn", "2000"}, {"model", "R8"}, {"eventId", "100"}}}));
    }
    void TearDown() override {
        center().setPresenter(previous);
        DaemonTest::TearDown();
        storage.reset();
    }
    static platform::UserNotificationCenter& center() {
        return platform::UserNotificationCenter::defaultUserNotificationCenter();
    }
    // Posts one event of SEVERITY with the sequence number SEQUENCE.
    void post(int sequence, int severity = 2) {
        auto& log = storage->subsystem().storage().eventLogs[1];
        log.nextSequence = static_cast<uint16_t>(sequence);
        storage->subsystem().postEvent({{"class", 13}, {"code", 1}, {"severity", severity}});
    }
    std::string eventId() { return delegate->subsysArray()[0]["eventId"]; }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& n : shown) out.push_back(n.informativeText);
        return out;
    }

    std::unique_ptr<testing_support::SimulatedStorage> storage;
    platform::UserNotificationCenter::Presenter previous;
    std::vector<platform::UserNotification> shown;
};

TEST_F(EventNotifications, TenNewEventsGiveTenNotifications) {
    for (int s = 100; s < 110; ++s) post(s);
    delegate->checkNewEvent(0);
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(eventId(), "110");
    EXPECT_EQ(shown[0].title, "CORVANE Utility Pro needs your attention.");
    EXPECT_EQ(shown[0].informativeText, "There has been a Info event on R8");
    EXPECT_EQ(shown[0].actionButtonTitle, "Open");
    EXPECT_EQ(shown[0].otherButtonTitle, "Close");
    // Nothing new: nothing notified, "eventId" kept.
    shown.clear();
    delegate->checkNewEvent(0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(eventId(), "110");
}

TEST_F(EventNotifications, ARepeatNotifiesOnceAndOlderOnesAreSkippedButZeroIsNot) {
    post(100);
    post(100);  // the same sequence number next to itself
    post(101);
    post(7);    // below the start
    post(0);    // notified whatever the start
    delegate->checkNewEvent(0);
    EXPECT_EQ(shown.size(), 3u);  // 100, 101, 0
    EXPECT_EQ(eventId(), "1");
}

TEST_F(EventNotifications, TheLevelFiltersLowerSeverities) {
    writeSettings({{"event_level", 4}});
    post(100, 3);
    post(101, 4);
    post(102, 7);
    delegate->checkNewEvent(0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"There has been a Minor event on R8", "There has been a Fatal event on R8"}));
    EXPECT_EQ(eventId(), "103");
    // The level as text, and in Setting.json when setting.json has none.
    fs::remove(group + "utility/config/setting.json");
    writeSettings({{"event_level", "8"}}, "Setting.json");
    shown.clear();
    post(103, 7);
    delegate->checkNewEvent(0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(eventId(), "104");
}

TEST_F(EventNotifications, TheSequenceWrapsToZeroAfter65534) {
    delegate->subsysArray()[0]["eventId"] = "65533";
    post(65533);
    post(65534);
    delegate->checkNewEvent(0);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(eventId(), "0");
    EXPECT_EQ(AppDelegate::nextEventId(100), 101u);
}

TEST_F(EventNotifications, TheStartingPointIsOnePastTheNewestEvent) {
    for (int s = 40; s < 45; ++s) post(s);
    delegate->getLastEvent(0);
    EXPECT_EQ(eventId(), "45");
    // A read that fails leaves the value.
    storage->finalize();
    delegate->getLastEvent(0);
    delegate->checkNewEvent(0);
    EXPECT_EQ(eventId(), "45");
    EXPECT_TRUE(shown.empty());
}

TEST_F(EventNotifications, SubsystemsAreLoadedInOrderWithTheirModel) {
    post(9);
    delegate->setSubsysArray(json::array());
    delegate->loadSubsystems();
    ASSERT_EQ(delegate->subsysArray().size(), 1u);
    EXPECT_EQ(delegate->subsysArray()[0]["eventId"], "10");
    EXPECT_FALSE(delegate->subsysArray()[0]["model"].get<std::string>().empty());
    EXPECT_EQ(AppDelegate::deviceIdOfEntry(0), testing_support::SimulatedStorage::device(1));
}

TEST(EventLevels, NamesBySeverity) {
    const char* names[] = {"Unknown", "Other", "Info", "Warning", "Minor", "Major", "Critical", "Fatal"};
    for (int s = 0; s < 8; ++s) EXPECT_EQ(AppDelegate::returnEventLevel(s), names[s]);
    EXPECT_EQ(AppDelegate::returnEventLevel(9), "Unknown");
}

// Opening a notification starts the main application's program from
// "AppPath" directly, when it is an executable file and the application
// does not run yet.
TEST_F(EventNotifications, OpeningANotificationStartsTheMainApplication) {
    const std::string app = dir.file("Installed/" + appName + ".app");
    const std::string program = app + "/Contents/MacOS/" + appName;
    fs::create_directories(app + "/Contents/MacOS");
    testing_support::FifoCapture started(dir.file("started"));
    testing_support::writeFile(program, "#!/bin/sh\necho \"run $#\" > '" + started.path().string() + "'\n");
    writeSettings({{"AppPath", app}});

    platform::UserNotification note;
    note.actionButtonTitle = "Open";
    delegate->userNotificationCenter(center(), note);  // not executable yet
    ::chmod(program.c_str(), 0755);
    note.actionButtonTitle = "Close";
    delegate->userNotificationCenter(center(), note);
    note.actionButtonTitle = "Open";
    delegate->userNotificationCenter(center(), note);
    EXPECT_EQ(started.next(), "run 0\n");
    EXPECT_NE(logText().find("is no executable program"), std::string::npos);
}

}  // namespace
}  // namespace daemon_test
