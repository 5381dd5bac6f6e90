// User notifications: the desktop's notification tool with its buttons, the
// delegate told on the main thread when the user opens one, the log where no
// desktop service runs; and activation ports between applications.
#include "platform/fixed_paths.h"
#include "platform/main_queue.h"
#include "platform/workspace/running_applications.h"
#include "platform/workspace/user_notifications.h"
#include "testing/fifo_capture.h"
#include "testing/file_text.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Keeps the text of the notifications reported as opened, in the order they arrive, so a test can
// compare the whole vector and see an unexpected call as well as a missing one.
struct Recorder : platform::UserNotificationCenterDelegate {
    void userNotificationCenter(platform::UserNotificationCenter&, const platform::UserNotification& n) override {
        opened.push_back(n.informativeText);
    }
    std::vector<std::string> opened;
};

class UserNotifications : public ::testing::Test {
protected:
    void SetUp() override { center().setDelegate(&recorder); }
    // The center is reached through a static accessor and outlives the fixture. A delegate left
    // set would point at a destroyed recorder, and a log left set would write into a vector local
    // to a finished test.
    void TearDown() override {
        center().setDelegate(nullptr);
        center().setFallbackLog({});
        platform::mainQueue().poll();  // nothing posted is left for a later test
    }
    static platform::UserNotificationCenter& center() {
        return platform::UserNotificationCenter::defaultUserNotificationCenter();
    }
    static platform::UserNotification note(const std::string& text) {
        platform::UserNotification n;
        n.title = "Title";
        n.informativeText = text;
        n.actionButtonTitle = "Open";
        n.otherButtonTitle = "Close";
        return n;
    }
    testing_support::TempDir dir;
    Recorder recorder;
};

TEST_F(UserNotifications, WithoutADesktopServiceTheyGoToTheLog) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::vector<std::string> lines;
    // The lambda holds a reference to the local vector, which is why TearDown has to replace the
    // log before another test schedules anything.
    center().setFallbackLog([&](const std::string& line) { lines.push_back(line); });
    center().scheduleNotification(note("There has been a Minor event on R8"));
    // Compared right after scheduling, without polling the main queue: the line has to be logged
    // by the time scheduleNotification returns.
    EXPECT_EQ(lines, (std::vector<std::string>{"notification: Title There has been a Minor event on R8"}));
    EXPECT_TRUE(recorder.opened.empty());
}

// The tool shows both buttons and answers the one chosen; "open" tells the
// delegate on the main thread, "close" tells nobody.
TEST_F(UserNotifications, TheDesktopsToolShowsThemAndAnOpenedOneReachesTheDelegate) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    testing_support::FifoCapture shown(dir.file("shown"));
    const std::string tool = dir.file("notify-send");
    testing_support::writeFile(tool, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + shown.path().string() +
                                         "'\ncase \"$6\" in *open*) echo open;; *) echo close;; esac\n");
    ::chmod(tool.c_str(), 0755);
    platform::setFixedPath("notify_send", tool);
    // An assertion that stops the test, because without a service the tool would not run and the
    // reads from the capture below would have no text to get.
    ASSERT_TRUE(platform::UserNotificationCenter::desktopServiceAvailable());

    center().scheduleNotification(note("close me"));
    // The "--" ends the options, so a title or text that starts with a dash is not taken for one.
    EXPECT_EQ(shown.next(), "--wait|--action=open=Open|--action=close=Close|--|Title|close me|");
    center().scheduleNotification(note("open me"));
    EXPECT_EQ(shown.next(), "--wait|--action=open=Open|--action=close=Close|--|Title|open me|");
    // The delegate's call arrives through the main queue, so the test has to run that queue itself
    // until the recorder is filled. The exact comparison below would also show "close me" if it
    // had been delivered by then.
    platform::mainQueue().runUntil([&] { return !recorder.opened.empty(); });
    EXPECT_EQ(recorder.opened, (std::vector<std::string>{"open me"}));
}

TEST(ActivationPorts, AnApplicationIsAskedThroughItsPort) {
    // The process id in the name keeps two test runs on one machine from meeting at the same port.
    const std::string identifier = "com.corvane.test" + std::to_string(::getpid());
    platform::RunningApplication self{::getpid(), "self", identifier, "/x.app"};
    EXPECT_FALSE(platform::activateApplication(self));  // nobody serves it yet
    {
        // The port serves for as long as this block lasts: the same request fails before it,
        // succeeds inside it and fails again once the destructor has run.
        platform::ActivationPort port(identifier);
        ASSERT_EQ(port.failure(), "");
        EXPECT_TRUE(platform::activateApplication(self));
    }
    EXPECT_FALSE(platform::activateApplication(self));
    // No fixture cleans up here, so the queue is drained by hand for the tests that follow.
    platform::mainQueue().poll();
    EXPECT_EQ(platform::bundleOfProgram("/A/Quillon.app/Contents/MacOS/quillon"), "/A/Quillon.app");
    EXPECT_EQ(platform::bundleOfProgram("/usr/bin/sleep"), "");
}

}  // namespace
