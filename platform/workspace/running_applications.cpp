/*
 * Lists this user's processes from the process table, names them from their bundles where they
 * have one, and lets one application bring another to the front. The two halves of activation meet
 * in activationPortName: ActivationPort serves a port under that name, and activateApplication
 * sends its request to the same name, built from the listed identifier and pid.
 */
#include "platform/workspace/running_applications.h"

#include "platform/app/application_shell.h"
#include "platform/files/bundle_info.h"
#include "platform/message_port.h"
#include "platform/procfs/process_table.h"

#include <unistd.h>

#include <filesystem>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Linux adds this to a process's image path once the program file has been removed or replaced, as
// an update does; without stripping it the program name would be wrong.
constexpr std::string_view kDeleted = " (deleted)";

}  // namespace

std::string bundleOfProgram(const std::string& program) {
    const fs::path macos = fs::path(program).parent_path();
    const fs::path contents = macos.parent_path();
    const fs::path bundle = contents.parent_path();
    // "/opt/X.app/Contents/MacOS/prog" gives "/opt/X.app"; the three folder names must match
    // exactly, case included.
    if (macos.filename() != "MacOS" || contents.filename() != "Contents" || bundle.extension() != ".app") return "";
    return bundle.string();
}

std::vector<RunningApplication> runningApplications() {
    std::vector<RunningApplication> apps;
    const auto pids = processIds();
    if (!pids) return apps;
    const uid_t me = ::getuid();
    for (pid_t pid : *pids) {
        const auto owner = processOwner(pid);
        // A process may end between the listing and these lookups; one whose owner or image can't
        // be read is left out.
        if (!owner || *owner != me) continue;
        auto image = processImage(pid);
        if (!image || image->empty()) continue;
        if (image->size() > kDeleted.size() && image->ends_with(kDeleted)) image->resize(image->size() - kDeleted.size());
        RunningApplication app;
        app.pid = pid;
        app.bundlePath = bundleOfProgram(*image);
        if (app.bundlePath.empty()) {
            app.localizedName = fs::path(*image).filename().string();
        } else {
            const std::string plist = app.bundlePath + "/Contents/Info.plist";
            app.localizedName =
                propertyListString(plist, "CFBundleName").value_or(fs::path(app.bundlePath).stem().string());
            app.bundleIdentifier = propertyListString(plist, "CFBundleIdentifier").value_or("");
        }
        apps.push_back(std::move(app));
    }
    return apps;
}

std::vector<RunningApplication> runningApplicationsWithBundleIdentifier(const std::string& identifier) {
    std::vector<RunningApplication> found;
    if (identifier.empty()) return found;
    for (auto& app : runningApplications())
        if (app.bundleIdentifier == identifier) found.push_back(std::move(app));
    return found;
}

std::string activationPortName(const std::string& identifier, pid_t pid) {
    return identifier + ".activate." + std::to_string(pid);
}

bool activateApplication(const RunningApplication& app) {
    // Without an identifier there is no port name to ask.
    if (app.bundleIdentifier.empty()) return false;
    using std::chrono::milliseconds;
    const PortReply reply =
        sendPortRequest(activationPortName(app.bundleIdentifier, app.pid), "activate", milliseconds(2000),
                        milliseconds(2000));
    return reply.status == PortReply::Status::Reply;
}

struct ActivationPort::Serving {
    std::unique_ptr<MessagePortServer> server;
    std::thread thread;
};

ActivationPort::ActivationPort(const std::string& bundleIdentifier) {
    const uid_t me = ::getuid();
    auto server = MessagePortServer::create(
        activationPortName(bundleIdentifier, ::getpid()),
        [](const std::string&, const PeerCredentials&) -> std::optional<std::string> {
            Application::shared().activate();
            return std::string("activated");
        },
        &failure_);
    if (!server) return;
    // Set before the thread starts run(), so no request is handled without the user check.
    server->setPeerFilter([me](const PeerCredentials& peer) { return peer.uid == me; });
    serving_ = std::make_unique<Serving>();
    serving_->server = std::move(server);
    // The thread uses the heap-allocated Serving through a plain pointer, which is why the
    // destructor must join it before serving_ is released.
    serving_->thread = std::thread([s = serving_.get()] { s->server->run(); });
}

ActivationPort::~ActivationPort() {
    if (!serving_) return;
    // stop() comes first so that run() can return; join() would otherwise wait on a loop nobody
    // ended.
    serving_->server->stop();
    serving_->thread.join();
}

}  // namespace platform
