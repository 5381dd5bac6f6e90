#include "apps/quillon/sw_manager.h"

#include "apps/quillon/config_setting.h"
#include "apps/quillon/nginx_conf.h"
#include "apps/quillon/port_plan.h"
#include "apps/quillon/quillon_log.h"
#include "platform/dictionary/description.h"
#include "platform/files/fd_io.h"
#include "platform/process/child_process.h"
#include "platform/procfs/process_table.h"

#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr auto kLaunchPause = 1s;       // after each launch or stop command
constexpr int kListenWaits = 10;        // passes of waiting for a started server's port
constexpr int kPortTries = 50;          // candidates per server
constexpr auto kGonePoll = 100ms;       // while waiting for stopped processes
constexpr int kGonePolls = 50;
constexpr auto kToolTimeLimit = 60s;    // nginx's own commands
constexpr const char* kServiceOrder[] = {"waitress", "websocket", "nginx"};
constexpr const char* kWaitressName = "quillon_waitress_server";
constexpr const char* kNginxName = "webserver_nginx";

std::mutex gNginxArgumentsMutex;
std::vector<std::string> gNginxArguments = {"-c", "conf/nginx.conf"};

std::string nginxExecutable() { return quillon::bundleResource("nginx/sbin/webserver_nginx"); }

// Runs the bundle's nginx with "-p <prefix>", the extra arguments, then
// MORE, to its end (it puts its server in the background itself).
platform::ChildResult runNginx(const std::string& group, std::vector<std::string> more, platform::Clock& clock) {
    platform::ChildSpec spec;
    spec.program = nginxExecutable();
    spec.arguments = {"-p", quillon::nginxPrefix(group)};
    auto extra = SWManager::nginxExtraArguments();
    spec.arguments.insert(spec.arguments.end(), extra.begin(), extra.end());
    spec.arguments.insert(spec.arguments.end(), more.begin(), more.end());
    spec.mergeStandardError = true;
    spec.timeLimit = kToolTimeLimit;
    return platform::runChild(spec, clock);
}

// The kernel release's first three numbers as "major.minor.patch".
std::string systemVersion() {
    utsname names{};
    if (::uname(&names) != 0) return "0.0.0";
    std::smatch m;
    std::string release = names.release;
    if (!std::regex_search(release, m, std::regex(R"(^(\d+)(?:\.(\d+))?(?:\.(\d+))?)"))) return "0.0.0";
    auto part = [&](int i) { return m[i].matched ? m[i].str() : std::string("0"); };
    return part(1) + "." + part(2) + "." + part(3);
}

bool isExecutable(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

// The group folder; without one, "" and a log line that WHAT is left alone,
// since every path would be relative to wherever the program runs.
std::string groupFolderOr(const std::string& what) {
    std::string group = ConfigSetting::GroupContainerPath();
    if (group.empty()) QUILLON_DEBUG("no group folder: " + what + " is left alone");
    return group;
}

// Whether TEXT holds WORD as a whole: bounded by its ends or by blanks.
bool namesWord(const std::string& text, const std::string& word) {
    if (word.empty()) return false;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const auto end = at + word.size();
        if ((at == 0 || text[at - 1] == ' ') && (end == text.size() || text[end] == ' ')) return true;
    }
    return false;
}

// The pid that nginx's pid file below PREFIX names, as the prefix's
// nginx.conf places it (relative to the prefix); none without one.
std::optional<pid_t> nginxPidFromFile(const std::string& prefix, const std::string& confPath) {
    auto conf = platform::readWholeFile(confPath);
    if (!conf) return std::nullopt;
    auto file = quillon::nginxconf::pidFile(*conf);
    if (!file) return std::nullopt;
    auto text = platform::readWholeFile(file->front() == '/' ? *file : prefix + "/" + *file, platform::Links::Refuse);
    if (!text) return std::nullopt;
    char* end = nullptr;
    const long pid = std::strtol(text->c_str(), &end, 10);
    if (end == text->c_str() || pid <= 1 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
    return static_cast<pid_t>(pid);
}

// The entries of the process list LIST whose executable path holds NAME.
json processesNamed(const json& list, const std::string& name) {
    json found = json::array();
    for (const auto& entry : list)
        if (entry["executable"].get<std::string>().find(name) != std::string::npos) found.push_back(entry);
    return found;
}

bool copyFolder(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::create_directories(fs::path(to).parent_path(), ec);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) QUILLON_DEBUG("copy " + from + " to " + to + " failed: " + ec.message());
    return !ec;
}

}  // namespace

struct SWManager::Server {
    std::string label;       // "waitress", "websocket" or "nginx", as the log lines name it
    std::string executable;  // in the bundle's Resources folder
    std::string logFile;     // below the group folder (not nginx's)
    std::string prefix;      // nginx's prefix folder, which its master's title names; "" for the others
};

SWManager::SWManager(platform::Clock& clock) : clock_(clock) {}

std::optional<json> SWManager::allProcesses() const {
    auto processes = platform::runningProcesses();
    if (!processes) return std::nullopt;
    json list = json::array();
    for (const auto& p : *processes) list.push_back({{"pid", p.pid}, {"executable", p.executable}});
    return list;
}

json SWManager::getProcessByProcesName(const std::string& name) const {
    return processesNamed(allProcesses().value_or(json::array()), name);
}

bool SWManager::isOwn(const Server& server, pid_t pid, const std::string& started) {
    if (!namesWord(started, server.executable)) return false;
    // nginx's master shows its whole command line in its title; before it
    // takes that title, its arguments are its own.
    if (!server.prefix.empty() && !namesWord(platform::processCommandLine(pid).value_or(""), "-p " + server.prefix))
        return false;
    return platform::processOwner(pid) == ::getuid();
}

std::optional<json> SWManager::ownProcesses(const Server& server) const {
    auto processes = allProcesses();
    if (!processes) return std::nullopt;
    json own = json::array();
    if (server.executable.empty()) return own;
    for (const auto& entry : *processes)
        if (isOwn(server, entry["pid"].get<pid_t>(), entry["executable"].get<std::string>())) own.push_back(entry);
    return own;
}

bool SWManager::isRunning(const Server& server, const std::vector<pid_t>& known) const {
    for (pid_t pid : known)
        if (auto started = platform::processExecutable(pid); started && isOwn(server, pid, *started)) return true;
    auto own = ownProcesses(server);
    return own && !own->empty();
}

bool SWManager::isServerRunning(const std::string& word) const {
    return isRunning(serverFor(word, ConfigSetting::GroupContainerPath()));
}

bool SWManager::needToSyncNginxFolder() const {
    auto bundleVersion = quillon::readTextSetting(quillon::bundleResource("Config/setting.json"), "version");
    if (!bundleVersion) return true;
    auto groupVersion = quillon::readTextSetting(quillon::guiSettingsPath(ConfigSetting::GroupContainerPath()), "version");
    return !groupVersion || *groupVersion != *bundleVersion;
}

bool SWManager::SyncNginxFolder() {
    std::string group = groupFolderOr("the nginx folder");
    if (group.empty()) return false;
    if (!needToSyncNginxFolder()) return false;
    std::string bundled = quillon::bundleResource("nginx");
    std::error_code ec;
    if (bundled.empty() || !fs::is_directory(bundled, ec)) return true;
    fs::remove_all(quillon::nginxPrefix(group), ec);
    copyFolder(bundled, quillon::nginxPrefix(group));
    return true;
}

bool SWManager::SyncConfigFolder() {
    std::string group = groupFolderOr("the Config folder");
    if (group.empty()) return false;
    std::string bundled = quillon::bundleResource("Config");
    std::error_code ec;
    if (!fs::exists(group + "Config", ec) && !bundled.empty() && fs::is_directory(bundled, ec))
        copyFolder(bundled, group + "Config");
    return true;
}

bool SWManager::SyncSettingData() {
    std::string group = groupFolderOr("the settings");
    if (group.empty()) return false;
    std::string bundleSettings = quillon::bundleResource("Config/setting.json");
    std::string gui = quillon::guiSettingsPath(group);
    std::error_code ec;
    if (!bundleSettings.empty() && fs::exists(bundleSettings, ec)) {
        std::string version = quillon::readTextSetting(bundleSettings, "version").value_or("");
        if (fs::exists(gui, ec)) {
            std::string osVersion = systemVersion();
            quillon::updateSettingsFile(gui, [&](json& settings) {
                bool changed = false;
                for (auto& [key, value] : {std::pair<const char*, std::string>{"version", version},
                                           {"os", "macOS"}, {"os_version", osVersion}}) {
                    if (settings.value(key, json()) == value) continue;
                    settings[key] = value;
                    changed = true;
                }
                return changed;
            });
        }
        std::string groupSettings = quillon::configSettingsPath(group);
        auto groupVersion = quillon::readTextSetting(groupSettings, "version");
        if (!groupVersion || *groupVersion != version) quillon::replaceWithCopy(bundleSettings, groupSettings);
    }
    std::string bundleGui = quillon::bundleResource("nginx/gui/setting.json");
    if (!bundleGui.empty() && fs::exists(bundleGui, ec) && fs::exists(gui, ec))
        if (auto shipped = quillon::readTextSetting(bundleGui, "host_ip"))
            quillon::storeTextSetting(gui, "host_ip", *shipped);
    ConfigSetting::setHostIPToNginx();
    return true;
}

bool SWManager::updteGuiSettingCoonf(const std::string& port) {
    return quillon::updateSettingsFile(quillon::guiSettingsPath(ConfigSetting::GroupContainerPath()), [&](json& settings) {
        if (!settings.contains("port") || settings["port"] == port) return false;
        settings["port"] = port;
        return true;
    });
}

std::string SWManager::websocket_name() {
    utsname names{};
    bool x86 = ::uname(&names) == 0 && std::strcmp(names.machine, "x86_64") == 0;
    return x86 ? "quillon_websocket_server_x86_64" : "quillon_websocket_server_arm64";
}

std::vector<std::string> SWManager::nginxExtraArguments() {
    std::lock_guard<std::mutex> lock(gNginxArgumentsMutex);
    return gNginxArguments;
}

void SWManager::setNginxExtraArguments(std::vector<std::string> arguments) {
    std::lock_guard<std::mutex> lock(gNginxArgumentsMutex);
    gNginxArguments = std::move(arguments);
}

SWManager::Server SWManager::serverFor(const std::string& word, const std::string& group) {
    std::string logs = group.empty() ? "" : group + "logs/";
    if (word == "nginx") {
        // Without a group folder there is no prefix, and so no nginx of this instance.
        return {"nginx", group.empty() ? "" : nginxExecutable(), "", quillon::nginxPrefix(group)};
    }
    if (word == "waitress") return {"waitress", quillon::bundleResource(kWaitressName), logs + "waitress.log", ""};
    return {"websocket", quillon::bundleResource(SWManager::websocket_name()), logs + "websocket.log", ""};
}

bool SWManager::startServer(const Server& server, const std::string& port) {
    std::string group = ConfigSetting::GroupContainerPath();
    if (group.empty() || !isExecutable(server.executable)) {
        QUILLON_DEBUG("cannot start " + server.label + ": " +
                                       (group.empty() ? std::string("no group folder")
                                                      : "no executable at \"" + server.executable + "\""));
        return false;
    }
    platform::ChildSpec spec;
    spec.program = server.executable;
    spec.arguments = {"port=" + port, "host=" + ConfigSetting::getHostIP()};
    spec.outputFile = server.logFile;
    ConfigSetting::createFolders(group + "logs");
    std::error_code ec;
    fs::remove(server.logFile, ec);
    std::ofstream(server.logFile).close();

    if (server.label == "waitress") {
        QUILLON_DEBUG("start waitress");
    } else {
        QUILLON_DEBUG("start websocket, launchPath = " + server.executable);
        quillon::systemLogLine("quillon_websocket name = " + server.executable);
    }
    // One look at the process table serves both the stop check and the first
    // pass; it is taken again only after something may have changed it.
    json found = ownProcesses(server).value_or(json::array());
    if (!found.empty()) {
        stopServer(server);
        found = ownProcesses(server).value_or(json::array());
    }

    std::string arrayLine = server.label == "waitress" ? "startWaitress, waitressProcessArray = "
                                                       : "startWebSocket, websocketProcessArray = ";
    // The processes this start found or launched: the later looks ask them
    // first and read the whole table only once none of them runs any more.
    std::vector<pid_t> known;
    bool running = false;
    for (int pass = 0; pass < 2 && !running; ++pass) {
        if (pass > 0) found = ownProcesses(server).value_or(json::array());
        QUILLON_DEBUG(arrayLine + platform::describe(found));
        if (!found.empty()) {
            for (const auto& entry : found) known.push_back(entry["pid"].get<pid_t>());
            running = true;
            break;
        }
        std::string error;
        auto launched = platform::startChild(spec, &error);
        if (!launched) {
            QUILLON_DEBUG("cannot start " + server.label + ": " + error);
            return false;
        }
        known.push_back(*launched);
        clock_.sleepFor(kLaunchPause);
    }
    // The second launch is looked at too, so a server that did come up is never reported as failed.
    if (!running && !isRunning(server, known)) return false;

    for (int i = 0; i < kListenWaits && ConfigSetting::checkPort(port); ++i) {
        if (!isRunning(server, known)) break;  // it ended: no use waiting for its port
        QUILLON_DEBUG("wait " + server.label + " process is running, i = " + std::to_string(i));
        clock_.sleepFor(kLaunchPause);
    }
    return isRunning(server, known);
}

bool SWManager::startWaitress(const std::string& port) {
    return startServer(serverFor("waitress", ConfigSetting::GroupContainerPath()), port);
}

bool SWManager::startWebsocket(const std::string& port) {
    return startServer(serverFor("websocket", ConfigSetting::GroupContainerPath()), port);
}

bool SWManager::startNginx() {
    QUILLON_DEBUG("start nginx");
    std::string group = ConfigSetting::GroupContainerPath();
    const Server nginx = serverFor("nginx", group);
    if (group.empty() || !isExecutable(nginx.executable)) {
        QUILLON_DEBUG("cannot start nginx: " + (group.empty() ? std::string("no group folder")
                                                                            : "no executable at \"" + nginx.executable + "\""));
        return false;
    }
    // One that its own stop command cannot reach (its pid file gone with a
    // refreshed folder), and the workers a master killed outright left
    // serving its port, are stopped by force, so the new configuration is served.
    json found = ownProcesses(nginx).value_or(json::array());
    if (!found.empty()) stopNginx();
    if (!nginxProcesses(nginx).value_or(std::vector<pid_t>{}).empty()) stopNginxForce();
    found = ownProcesses(nginx).value_or(json::array());
    for (int pass = 0; pass < 2; ++pass) {
        if (pass > 0) found = ownProcesses(nginx).value_or(json::array());
        QUILLON_DEBUG("startNginx: nginxProcessArray = " + platform::describe(found));
        if (!found.empty()) return true;
        platform::ChildResult result = runNginx(group, {}, clock_);
        if (!result.started) {
            QUILLON_DEBUG("cannot start nginx: " + result.error);
            return false;
        }
        clock_.sleepFor(kLaunchPause);
        QUILLON_DEBUG("result = " + result.standardOutput);
    }
    return isRunning(nginx);
}

bool SWManager::stopNginx() {
    QUILLON_DEBUG("stop nginx");
    std::string group = ConfigSetting::GroupContainerPath();
    const Server nginx = serverFor("nginx", group);
    if (group.empty() || nginx.executable.empty()) {
        QUILLON_DEBUG("cannot stop nginx: no group folder or bundle");
        return false;
    }
    for (int pass = 0; pass < 2; ++pass) {
        json found = ownProcesses(nginx).value_or(json::array());
        QUILLON_DEBUG("stopNginx: nginxProcessArray = " + platform::describe(found));
        if (found.empty()) return true;
        QUILLON_DEBUG("result = " + runNginx(group, {"-s", "stop"}, clock_).standardOutput);
        clock_.sleepFor(kLaunchPause);
    }
    return !isRunning(nginx);
}

bool SWManager::stopNginxForce() {
    QUILLON_DEBUG("stop nginx");
    const Server nginx = serverFor("nginx", ConfigSetting::GroupContainerPath());
    if (nginx.executable.empty()) return true;  // no group folder or bundle: no nginx of this instance
    auto pids = nginxProcesses(nginx);
    if (!pids) return false;
    QUILLON_DEBUG("stopNginxForce: nginx processes = " + platform::describe(json(*pids)));
    return endProcesses(*pids);
}

// A master this instance started runs the bundle's nginx on its prefix, as
// this user. Its workers carry no path in their titles: they are the
// processes of the same program file whose parent is such a master, or,
// once the master of the prefix's pid file is gone (killed outright), whose
// session it led; a master started by root hands its workers to nginx's
// worker user, so only a non-root one's must be this user's too.
std::optional<std::vector<pid_t>> SWManager::nginxProcesses(const Server& nginx) const {
    auto masters = ownProcesses(nginx);
    auto ids = platform::processIds();
    if (!masters || !ids) return std::nullopt;
    std::set<pid_t> own;
    for (const auto& entry : *masters) own.insert(entry["pid"].get<pid_t>());
    std::set<pid_t> sessions = own;
    if (auto recorded = nginxPidFromFile(nginx.prefix, quillon::nginxConfPath(ConfigSetting::GroupContainerPath())))
        if (own.count(*recorded) || platform::processGone(*recorded)) sessions.insert(*recorded);
    std::error_code ec;
    const std::string program = fs::canonical(nginx.executable, ec).string();
    if (ec) return std::vector<pid_t>(own.begin(), own.end());
    std::set<pid_t> found = own;
    for (pid_t pid : *ids) {
        if (own.count(pid)) continue;
        auto status = platform::processStatus(pid);
        if (!status || status->ended() || status->name != kNginxName) continue;
        if (!own.count(status->parent) && !sessions.count(status->session)) continue;
        if (platform::processImage(pid) != program) continue;
        if (::getuid() != 0 && platform::processOwner(pid) != ::getuid()) continue;
        found.insert(pid);
    }
    return std::vector<pid_t>(found.begin(), found.end());
}

bool SWManager::stopWaitress() {
    QUILLON_DEBUG("stop waitress");
    return stopServer(serverFor("waitress", ConfigSetting::GroupContainerPath()));
}

bool SWManager::stopWebSocket() {
    QUILLON_DEBUG("stop websocket");
    return stopServer(serverFor("websocket", ConfigSetting::GroupContainerPath()));
}

void SWManager::stopWebService() {
    stopWaitress();
    stopNginxForce();
    stopWebSocket();
}

bool SWManager::stopServer(const Server& server) {
    auto own = ownProcesses(server);
    if (!own) return false;
    std::vector<pid_t> pids;
    for (const auto& entry : *own) pids.push_back(entry["pid"].get<pid_t>());
    return endProcesses(pids);
}

bool SWManager::endProcesses(const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) ::kill(pid, SIGTERM);
    if (waitUntilGone(pids)) return true;
    std::vector<pid_t> left;
    for (pid_t pid : pids)
        if (!platform::processGone(pid)) left.push_back(pid);
    QUILLON_DEBUG("kill " + std::to_string(left.size()) + " process(es) that outlived the wait: " +
                  platform::describe(json(left)));
    for (pid_t pid : left) ::kill(pid, SIGKILL);
    return waitUntilGone(left);
}

bool SWManager::waitUntilGone(const std::vector<pid_t>& pids) {
    // Waits for each to be reaped too, so a stop leaves no zombie behind.
    auto ended = [](pid_t pid) { return !fs::exists("/proc/" + std::to_string(pid)); };
    for (int poll = 0; poll < kGonePolls; ++poll) {
        if (std::all_of(pids.begin(), pids.end(), ended)) return true;
        clock_.sleepFor(kGonePoll);
    }
    // A process that has ended but is not yet reaped by its parent counts as gone.
    return std::all_of(pids.begin(), pids.end(), platform::processGone);
}

bool SWManager::startOn(const std::string& word, const std::string& port) {
    if (word == "waitress") return startWaitress(port);
    if (word == "websocket") return startWebsocket(port);
    return startNginx();
}

void SWManager::storePort(const std::string& word, const std::string& port, const std::string& stored) {
    bool changed = port != stored;
    if (word == "waitress") {
        if (changed) ConfigSetting::setWaitressPortToHost(port);
        updteGuiSettingCoonf(port);
    } else if (word == "websocket") {
        if (changed) ConfigSetting::setWebsocketport(std::stoi(port));
    } else if (changed) {
        ConfigSetting::setNginxPortToHost(port);
    }
}

// The start loop of one server: the stored port first, then the port plan's
// next candidates while ports are taken. A server that does not come up on a
// port that is still free is not tried again: its own start is what fails.
std::optional<bool> SWManager::startOnFreePort(const std::string& word) {
    const auto& range = quillon::portRange(word);
    std::optional<std::string> read = word == "waitress"    ? ConfigSetting::getWaitressPortFromHost()
                                      : word == "websocket" ? std::optional(ConfigSetting::getWebsocketport())
                                                            : ConfigSetting::getNginxPortFromHost();
    std::string stored = read.value_or("");
    int candidate = quillon::parsePort(stored).value_or(range.first);
    std::optional<bool> outcome;
    for (int attempt = 0; attempt < kPortTries; ++attempt) {
        std::string port = std::to_string(candidate);
        if (ConfigSetting::checkPort(port)) {
            if (word == "nginx" && port != stored) ConfigSetting::setNginxPortToHost(port);
            outcome = startOn(word, port);
            if (*outcome) {
                storePort(word, port, stored);
                break;
            }
            if (ConfigSetting::checkPort(port)) break;
            continue;
        }
        candidate = quillon::nextCandidate(range, candidate);
        if (word == "nginx") ConfigSetting::setNginxPortToHost(std::to_string(candidate));
    }
    return outcome;
}

bool SWManager::startWebService(const std::vector<std::string>& services) {
    if (groupFolderOr("the web stack").empty()) return false;
    bool result = true;
    for (const char* word : kServiceOrder)
        if (std::find(services.begin(), services.end(), word) != services.end())
            if (auto outcome = startOnFreePort(word)) result = *outcome;
    return result;
}
