#include "platform/app/application_shell.h"

#include "platform/files/unique_fd.h"
#include "platform/main_queue.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/signal_set.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iostream>
#include <thread>

namespace platform {
namespace {

std::string trimmed(const std::string& text) {
    auto begin = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    auto end = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    return begin < end ? std::string(begin, end) : std::string();
}

bool sameText(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Reads lines from a descriptor on a thread of its own and hands each to the
// application; stops at the end of the input or when destroyed.
class CommandReader {
public:
    CommandReader(int fd, Application& app) : fd_(fd) {
        int fds[2];
        if (fd_ < 0 || ::pipe2(fds, O_CLOEXEC) != 0) return;
        wakeRead_ = UniqueFd(fds[0]);
        wakeWrite_ = UniqueFd(fds[1]);
        thread_ = std::thread([this, &app] { readLines(app); });
    }
    ~CommandReader() {
        if (!thread_.joinable()) return;
        char byte = 0;
        while (::write(wakeWrite_.get(), &byte, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    CommandReader(const CommandReader&) = delete;
    CommandReader& operator=(const CommandReader&) = delete;

private:
    void readLines(Application& app) {
        std::string pending;
        char buffer[512];
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return;
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
                app.performCommand(pending.substr(0, end));
        }
    }

    int fd_;
    UniqueFd wakeRead_, wakeWrite_;
    std::thread thread_;
};

}  // namespace

MenuItem& Menu::addItem(MenuItem item) { return items_.emplace_back(std::move(item)); }

const MenuItem* Menu::find(const std::string& text) const {
    int number = 0;
    for (const MenuItem& item : items_) {
        if (item.isSeparator()) continue;
        ++number;
        if (sameText(item.title, text) || text == std::to_string(number)) return &item;
    }
    return nullptr;
}

Application& Application::shared() {
    static Application* application = new Application;
    return *application;
}

void Application::setAboutAction(std::function<void()> action) { aboutAction_ = std::move(action); }

int Application::run(ApplicationDelegate& delegate, int commandInput) {
    MainQueue& queue = mainQueue();
    delegate_ = &delegate;
    done_ = false;
    terminating_ = false;
    running_ = true;
    // Taken before launching, so a signal that comes during the start-up
    // ends the application as soon as the main queue runs.
    boost::asio::signal_set stopSignals(queue.context(), SIGINT, SIGTERM);
    stopSignals.async_wait([this](const boost::system::error_code& error, int) {
        if (!error) terminate();
    });
    delegate.awakeFromNib();
    delegate.applicationDidFinishLaunching();
    {
        CommandReader reader(commandInput, *this);
        if (commandInput >= 0) printMenu();
        queue.runUntil([this] { return done_; });
    }
    stopSignals.cancel();
    running_ = false;
    delegate_ = nullptr;
    return 0;
}

void Application::terminate() {
    if (terminating_.exchange(true)) return;
    mainQueue().post([this] {
        if (delegate_) delegate_->applicationWillTerminate();
        done_ = true;
    });
}

void Application::activate() {
    mainQueue().post([this] {
        if (delegate_ && !done_) delegate_->applicationWillBecomeActive();
    });
}

bool Application::performMenuItem(const std::string& text) {
    // The menu is built before the run and not changed while it runs.
    const MenuItem* item = statusItem_.menu.find(text);
    if (!item || !item->action) return false;
    mainQueue().post([this, item] {
        if (!done_) item->action();
    });
    return true;
}

bool Application::performAbout() {
    if (!aboutAction_) return false;
    mainQueue().post([this] {
        if (!done_) aboutAction_();
    });
    return true;
}

void Application::performCommand(const std::string& line) {
    std::string text = trimmed(line);
    if (text.empty()) {
        activate();
    } else if (!(sameText(text, "About") ? performAbout() : performMenuItem(text))) {
        mainQueue().post([this] { printMenu(); });
    }
}

void Application::printMenu() {
    std::string line = "Menu:";
    int number = 0;
    for (const MenuItem& item : statusItem_.menu.items())
        if (!item.isSeparator()) line += " " + std::to_string(++number) + " " + item.title + ",";
    line += " About. Type a number or a title; an empty line brings the application to the front.";
    std::cout << line << std::endl;
}

int Application::runModal(const Alert& alert) {
    std::string box = alert.messageText + "\n";
    if (!alert.informativeText.empty()) box += alert.informativeText + "\n";
    for (size_t i = 0; i < alert.buttons.size(); ++i) box += (i ? " [" : "[") + alert.buttons[i] + "]";
    std::cout << box << std::endl;
    return kAlertFirstButtonReturn;
}

int applicationMain(int /*argc*/, char** /*argv*/, ApplicationDelegate& delegate) {
    return Application::shared().run(delegate, ::isatty(STDIN_FILENO) ? STDIN_FILENO : -1);
}

}  // namespace platform
