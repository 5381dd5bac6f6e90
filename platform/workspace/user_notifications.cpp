/*
 * Shows a notification through the first way available: an installed presenter, the desktop's
 * notification tool, or a log line. The first two answer through a callback, possibly on another
 * thread, and a positive answer is posted to the main queue, where the delegate is told. The
 * delegate, presenter and fallback log share one mutex, which is released before any of them is
 * called.
 */
#include "platform/workspace/user_notifications.h"

#include "platform/fixed_paths.h"
#include "platform/main_queue.h"
#include "platform/process/child_process.h"
#include "platform/system_log.h"

#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace platform {
namespace {

std::string orDefault(const std::string& text, const char* fallback) { return text.empty() ? fallback : text; }

// The desktop's service through its tool: waits for the user's choice on a
// thread of its own.
void showOnDesktop(const UserNotification& notification, std::function<void(bool)> opened) {
    ChildSpec spec;
    spec.program = fixedPath("notify_send");
    spec.arguments = {"--wait"};
    if (notification.hasActionButton) {
        // "open" before the second "=" is the action's key, the word the tool prints when it is
        // chosen; the button's label follows. The key stays the same however the button is titled.
        spec.arguments.push_back("--action=open=" + orDefault(notification.actionButtonTitle, "Open"));
        spec.arguments.push_back("--action=close=" + orDefault(notification.otherButtonTitle, "Close"));
    }
    // Ends the options, so a title or text that starts with "-" is not read as one.
    spec.arguments.push_back("--");
    spec.arguments.push_back(notification.title);
    spec.arguments.push_back(notification.informativeText);
    spec.outputLimit = 4096;
    std::thread([spec = std::move(spec), opened = std::move(opened)] {
        const ChildResult run = runChild(spec);
        const std::string& said = run.standardOutput;
        // Only the first line is compared; a failed run, another key or no output all count as not
        // opened.
        opened(run.succeeded() && said.substr(0, said.find('\n')) == "open");
    }).detach();
}

}  // namespace

UserNotificationCenter& UserNotificationCenter::defaultUserNotificationCenter() {
    static auto* center = new UserNotificationCenter;  // never destroyed: presenters may still answer
    return *center;
}

void UserNotificationCenter::setDelegate(UserNotificationCenterDelegate* delegate) {
    std::lock_guard<std::mutex> lock(mutex_);
    delegate_ = delegate;
}

UserNotificationCenterDelegate* UserNotificationCenter::delegate() {
    std::lock_guard<std::mutex> lock(mutex_);
    return delegate_;
}

UserNotificationCenter::Presenter UserNotificationCenter::setPresenter(Presenter presenter) {
    std::lock_guard<std::mutex> lock(mutex_);
    // After the swap the parameter holds the former presenter, which a caller can later put back.
    std::swap(presenter_, presenter);
    return presenter;
}

void UserNotificationCenter::setFallbackLog(std::function<void(const std::string&)> log) {
    std::lock_guard<std::mutex> lock(mutex_);
    fallbackLog_ = std::move(log);
}

bool UserNotificationCenter::desktopServiceAvailable() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An unset and an empty bus address both count as no session bus.
    return bus && *bus && ::access(fixedPath("notify_send").c_str(), X_OK) == 0;
}

void UserNotificationCenter::scheduleNotification(const UserNotification& notification) { present(notification); }

void UserNotificationCenter::present(const UserNotification& notification) {
    Presenter presenter;
    std::function<void(const std::string&)> fallback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copies are taken so that the calls below run without the lock; a presenter that called
        // setPresenter() or delegate() under it would deadlock.
        presenter = presenter_;
        fallback = fallbackLog_;
    }
    // The notification is captured by value because the answer may come long after the caller's
    // object is gone.
    auto opened = [this, notification](bool yes) {
        if (yes) activate(notification);
    };
    if (presenter) return presenter(notification, opened);
    if (desktopServiceAvailable()) return showOnDesktop(notification, opened);
    const std::string line = "notification: " + notification.title + " " + notification.informativeText;
    if (fallback)
        fallback(line);
    else
        systemLog(LOG_NOTICE, line);
}

void UserNotificationCenter::activate(const UserNotification& notification) {
    mainQueue().post([this, notification] {
        // The delegate is looked up when the job runs, not when the user clicked, so one cleared
        // in the meantime is not called.
        if (UserNotificationCenterDelegate* d = delegate())
            d->userNotificationCenter(*this, notification);
    });
}

}  // namespace platform
