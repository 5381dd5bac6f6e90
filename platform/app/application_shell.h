// The application shell: what a menu-bar program gets from its platform.
//
// One Application per process runs the program's delegate: it builds the
// interface (awakeFromNib), reports the end of launching, then pumps the main
// queue until it is told to terminate, and reports that to the delegate
// before run() returns. On Linux there is no status bar: the status item and
// its menu are kept here, and the shell offers them on a command input (the
// terminal the program runs in): a menu item's title or number chooses it,
// "About" runs the About command, an empty line activates the application.
// SIGTERM and SIGINT terminate the application.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct MenuItem {
    std::string title;             // "" for a separator
    std::function<void()> action;  // runs on the main thread
    std::string keyEquivalent;     // kept for the menu; nothing types it here

    static MenuItem separatorItem() { return {}; }
    bool isSeparator() const { return title.empty() && !action; }
};

class Menu {
public:
    // Appends ITEM; the reference stays valid for the menu's life.
    MenuItem& addItem(MenuItem item);
    const std::deque<MenuItem>& items() const { return items_; }
    // The item titled TEXT, or the TEXT-th item that is not a separator
    // (counted from 1); none for anything else.
    const MenuItem* find(const std::string& text) const;

private:
    std::deque<MenuItem> items_;
};

// The status bar's square length: the item is as wide as the bar is high.
inline constexpr double kSquareStatusItemLength = -2.0;

enum class ImagePosition { ImageOnly, ImageLeft, ImageRight };

struct StatusItem {
    double length = kSquareStatusItemLength;
    std::string image;  // path of the picture the button shows
    ImagePosition imagePosition = ImagePosition::ImageOnly;
    Menu menu;
};

enum class AlertStyle { Warning, Informational, Critical };

struct Alert {
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;
    AlertStyle style = AlertStyle::Warning;
    bool showsToolbarButton = false;
};

// The answer of runModal: the first button is 1000, the next 1001, ...
inline constexpr int kAlertFirstButtonReturn = 1000;

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    // The interface is loaded: build the status item here.
    virtual void awakeFromNib() {}
    virtual void applicationDidFinishLaunching() {}
    virtual void applicationWillBecomeActive() {}
    // The last call before run() returns, on the main thread.
    virtual void applicationWillTerminate() {}
    virtual bool applicationSupportsSecureRestorableState() { return false; }
};

class Application {
public:
    static Application& shared();

    // The application's status item (one per application).
    StatusItem& statusItem() { return statusItem_; }
    // What the shell's About command runs (the interface wires it up).
    void setAboutAction(std::function<void()> action);

    // Runs DELEGATE on the calling thread, which becomes the one that pumps
    // the main queue, until terminate(). COMMAND_INPUT is a descriptor to read
    // the shell's commands from, -1 for none. Returns 0. One run at a time.
    int run(ApplicationDelegate& delegate, int commandInput = -1);

    // Ends the run: the delegate's applicationWillTerminate, then run()
    // returns. Any thread; a second request while one is under way is ignored.
    void terminate();
    // The application comes to the front: applicationWillBecomeActive. Any thread.
    void activate();
    // Chooses the menu item that Menu::find names; false when there is none.
    // Its action runs on the main thread. Any thread.
    bool performMenuItem(const std::string& text);
    // Chooses the About command; false when none is wired up. Any thread.
    bool performAbout();
    // Runs one line of the command input (see the top of this file). Any thread.
    void performCommand(const std::string& line);

    // Shows ALERT on the standard output (the terminal has no windows) and
    // answers its first button.
    int runModal(const Alert& alert);

    bool isRunning() const { return running_.load(); }

private:
    Application() = default;
    void printMenu();

    StatusItem statusItem_;
    std::function<void()> aboutAction_;
    ApplicationDelegate* delegate_ = nullptr;  // while running
    std::atomic<bool> running_{false};
    std::atomic<bool> terminating_{false};
    bool done_ = false;  // main thread only
};

// The program's entry: runs DELEGATE on the shared application, with the
// standard input as the command input when it is a terminal.
int applicationMain(int argc, char** argv, ApplicationDelegate& delegate);

}  // namespace platform
