// The running applications of this user, as the desktop's workspace lists
// them, and bringing one to the front.
//
// An application is a process of this user whose program file lies in a
// bundle ("<bundle>.app/Contents/MacOS/<program>"): its localized name is
// the bundle's "CFBundleName" (else the bundle folder's name without
// ".app"), its bundle identifier "CFBundleIdentifier". Any other process of
// the user counts with its program file's name as its localized name and no
// bundle.
//
// Bringing a running copy to the front goes through the activation port
// that each application on the shell serves (ActivationPort): the copy's
// shell is told to activate itself. Only processes of this user are ever
// asked.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

class MessagePortServer;

struct RunningApplication {
    pid_t pid = 0;
    std::string localizedName;
    std::string bundleIdentifier;  // "" without a bundle
    std::string bundlePath;        // the bundle folder; "" without a bundle
};

// This user's running applications, in pid order.
std::vector<RunningApplication> runningApplications();

// The bundle folder that holds PROGRAM (".../X.app/Contents/MacOS/prog"), or "".
std::string bundleOfProgram(const std::string& program);

// The running applications whose bundle identifier is IDENTIFIER (not empty).
std::vector<RunningApplication> runningApplicationsWithBundleIdentifier(const std::string& identifier);

// The name of the activation port of the application IDENTIFIER that runs as PID.
std::string activationPortName(const std::string& identifier, pid_t pid);

// Asks APP to come to the front; true when it answered.
bool activateApplication(const RunningApplication& app);

// Serves this process's activation port on a thread of its own for as long
// as it lives: each request activates the shared application (its delegate's
// applicationWillBecomeActive on the main thread). Requests of other users
// are refused.
class ActivationPort {
public:
    explicit ActivationPort(const std::string& bundleIdentifier);
    ~ActivationPort();
    ActivationPort(const ActivationPort&) = delete;
    ActivationPort& operator=(const ActivationPort&) = delete;
    // Why the port is not served ("" when it is).
    const std::string& failure() const { return failure_; }

private:
    struct Serving;
    std::unique_ptr<Serving> serving_;
    std::string failure_;
};

}  // namespace platform
