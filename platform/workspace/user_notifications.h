// User notifications: the desktop's notification service where one runs
// (the notification tool, fixed path "notify_send", on a session bus), else
// the program's log.
//
// A notification with an action button is shown with that button and its
// other button; when the user opens it (clicks it or its action button), the
// centre's delegate is told on the main thread. Closing it tells nobody.
//
//   platform::UserNotification note;
//   note.title = "Disk";
//   note.informativeText = "There has been a Minor event on R8";
//   note.actionButtonTitle = "Open";
//   auto& centre = platform::UserNotificationCenter::defaultUserNotificationCenter();
//   centre.setDelegate(&delegate);
//   centre.scheduleNotification(note);
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

namespace platform {

inline constexpr const char* kUserNotificationDefaultSoundName = "default";

struct UserNotification {
    std::string title;
    std::string informativeText;
    bool hasActionButton = true;
    std::string actionButtonTitle;  // "" reads as "Open"
    std::string otherButtonTitle;   // "" reads as "Close"
    std::string soundName;          // kUserNotificationDefaultSoundName or ""
    std::chrono::system_clock::time_point deliveryDate{};
};

class UserNotificationCenter;

class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    // The user opened NOTIFICATION (its didActivateNotification), on the main thread.
    virtual void userNotificationCenter(UserNotificationCenter& center, const UserNotification& notification) = 0;
};

class UserNotificationCenter {
public:
    // Shows NOTIFICATION and calls OPENED(true) when the user opens it,
    // OPENED(false) when it is closed or cannot be shown. Any thread.
    using Presenter = std::function<void(const UserNotification& notification, std::function<void(bool)> opened)>;

    static UserNotificationCenter& defaultUserNotificationCenter();

    // DELEGATE (null: none) hears of opened notifications; it must outlive
    // its time as delegate.
    void setDelegate(UserNotificationCenterDelegate* delegate);
    UserNotificationCenterDelegate* delegate();

    // Shows NOTIFICATION now (a delivery date in the future is not waited for).
    void scheduleNotification(const UserNotification& notification);
    // The user opened NOTIFICATION: the delegate is told on the main thread.
    void activate(const UserNotification& notification);

    // The presenter in place of the desktop's (null: the desktop's again);
    // returns the one it replaces.
    Presenter setPresenter(Presenter presenter);
    // Where a notification goes when no desktop notification service runs
    // (null: the system log).
    void setFallbackLog(std::function<void(const std::string&)> log);

    // Whether a desktop notification service can be reached: a session bus
    // is named and the notification tool is an executable file.
    static bool desktopServiceAvailable();

private:
    UserNotificationCenter() = default;
    void present(const UserNotification& notification);

    std::mutex mutex_;
    UserNotificationCenterDelegate* delegate_ = nullptr;
    Presenter presenter_;
    std::function<void(const std::string&)> fallbackLog_;
};

}  // namespace platform
