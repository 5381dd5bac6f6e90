#include "platform/app/application_shell.h"
#include "platform/main_queue.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records what the shell calls, and on which thread.
class Recorder : public platform::ApplicationDelegate {
public:
    explicit Recorder(platform::Application& app) : app_(app) {}
    void awakeFromNib() override {
        note("awake");
        app_.statusItem().menu = platform::Menu();
        app_.statusItem().menu.addItem({"Run", [this] { note("run"); }, ""});
        app_.statusItem().menu.addItem(platform::MenuItem::separatorItem());
        app_.statusItem().menu.addItem({"Quit", [this] { app_.terminate(); }, ""});
        app_.setAboutAction([this] { note("about"); });
    }
    void applicationDidFinishLaunching() override {
        note("launched");
        if (onLaunch) onLaunch();
    }
    void applicationWillBecomeActive() override { note("active"); }
    void applicationWillTerminate() override { note("terminate"); }

    std::vector<std::string> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::function<void()> onLaunch;
    std::thread::id thread;  // of the last call

private:
    void note(const std::string& what) {
        std::lock_guard lock(mutex_);
        calls_.push_back(what);
        thread = std::this_thread::get_id();
    }
    platform::Application& app_;
    std::mutex mutex_;
    std::vector<std::string> calls_;
};

TEST(ApplicationShell, RunsTheDelegateUntilTerminateFromAnyThread) {
    auto& app = platform::Application::shared();
    Recorder delegate(app);
    delegate.onLaunch = [&] { std::thread([&] { app.terminate(); }).detach(); };
    EXPECT_EQ(app.run(delegate), 0);
    EXPECT_EQ(delegate.calls(), (std::vector<std::string>{"awake", "launched", "terminate"}));
    EXPECT_EQ(delegate.thread, std::this_thread::get_id());
    EXPECT_FALSE(app.isRunning());
}

TEST(ApplicationShell, SigtermAndSigintTerminate) {
    for (int signal : {SIGTERM, SIGINT}) {
        auto& app = platform::Application::shared();
        Recorder delegate(app);
        // Also while launching: the signal is taken once the main queue runs.
        delegate.onLaunch = [signal] { ::kill(::getpid(), signal); };
        app.run(delegate);
        EXPECT_EQ(delegate.calls(), (std::vector<std::string>{"awake", "launched", "terminate"})) << signal;
    }
}

TEST(ApplicationShell, CommandLinesChooseMenuItemsAboutAndActivation) {
    auto& app = platform::Application::shared();
    Recorder delegate(app);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string lines = "1\nrun\nAbout\n\nnothing\nquit\n";
    ASSERT_EQ(::write(fds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::testing::internal::CaptureStdout();
    app.run(delegate, fds[0]);
    std::string printed = ::testing::internal::GetCapturedStdout();
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(delegate.calls(),
              (std::vector<std::string>{"awake", "launched", "run", "run", "about", "active", "terminate"}));
    const std::string menu =
        "Menu: 1 Run, 2 Quit, About. Type a number or a title; an empty line brings the application to the front.\n";
    EXPECT_EQ(printed, menu + menu);  // at the start, and for the line it did not know
    EXPECT_FALSE(app.performMenuItem("3"));
}

TEST(ApplicationShell, AnAlertShowsItsTextsAndAnswersTheFirstButton) {
    platform::Alert alert{"About X", "Version: 1\n(c)", {"OK", "Later"}, platform::AlertStyle::Informational, true};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(platform::Application::shared().runModal(alert), platform::kAlertFirstButtonReturn);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "About X\nVersion: 1\n(c)\n[OK] [Later]\n");
}

}  // namespace
