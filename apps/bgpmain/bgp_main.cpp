#include "apps/bgpmain/bgp_main.h"

#include "apps/bgpmain/bgp_log.h"
#include "apps/bgpmain/process_instance.h"
#include "platform/dictionary/json_text.h"
#include "platform/errno_text.h"
#include "platform/files/app_paths.h"
#include "platform/files/fd_io.h"
#include "platform/files/file_lock.h"
#include "platform/files/json_file.h"
#include "platform/process/child_process.h"
#include "platform/system_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFormatTool = "FormatDisk";
constexpr const char* kPkgUpdaterTool = "PkgUpdater_mac";
// The job kinds that run the package updater.
constexpr const char* kPkgUpdaterJobs[] = {"PkgUpdater", "getOnlineUpdateData", "downloadOnlineUpdateFile",
                                           "updateSW", "updateFW"};

// Reads PATH whole; throws with the reason when it cannot. With
// Links::Refuse a symbolic link at PATH counts as no file.
std::string readWhole(const std::string& path, platform::Links links = platform::Links::Follow) {
    std::error_code ec;
    const fs::file_status status = links == platform::Links::Refuse ? fs::symlink_status(path, ec) : fs::status(path, ec);
    if (!fs::is_regular_file(status)) throw std::runtime_error("no file " + path);
    auto data = platform::readWholeFile(path, links);
    if (!data) throw std::runtime_error(platform::errnoText("cannot read " + path));
    return std::move(*data);
}

// The entry's text value of KEY: nothing when missing; throws when not text.
std::optional<std::string> textOf(const json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end()) return std::nullopt;
    if (!it->is_string())
        throw std::runtime_error(std::string("\"") + key + "\" is not text in " + platform::compactJsonText(entry));
    return it->get<std::string>();
}

// The "log_id" an entry is known by, or nothing (an entry without one
// matches no other entry).
std::optional<std::string> identity(const json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto it = entry.find("log_id");
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The group folder, found from where the job host lies: the two folder names
// below the root of its bundle's path name the main application, whose
// Config/setting.json gives the group. Throws with the reason.
std::string groupFolderOfOwnBundle() {
    const std::string bundle = platform::bundleRoot();
    if (bundle.empty()) throw std::runtime_error("the job host does not lie in an application bundle");
    std::vector<std::string> parts;
    std::stringstream rest(fs::path(bundle).parent_path().string());
    for (std::string part; std::getline(rest, part, '/');) parts.push_back(part);
    if (parts.size() < 3 || parts[1].empty() || parts[2].empty())
        throw std::runtime_error("the bundle path " + bundle + " does not name a main application");
    const std::string settings = "/" + parts[1] + "/" + parts[2] + "/Contents/Resources/Config/setting.json";
    json config = platform::parseJson(readWhole(settings));
    if (config.is_discarded()) throw std::runtime_error(settings + " is not JSON");
    if (!config.is_object() || !config.contains("app_group_name") || !config["app_group_name"].is_string())
        throw std::runtime_error(settings + " names no \"app_group_name\"");
    const std::string identifier = config["app_group_name"].get<std::string>();
    std::string group = platform::groupFolderPath(identifier);
    if (group.empty()) throw std::runtime_error("no group container for " + identifier);
    return group;
}

// The tool TOOL below the "AppPath" of GROUP's utility/config/setting.json.
std::optional<std::string> toolBelowAppPath(const std::string& group, const char* tool) {
    try {
        const std::string settings = group + "utility/config/setting.json";
        std::error_code ec;
        if (!fs::exists(settings, ec)) return std::nullopt;
        json parsed = platform::parseJson(readWhole(settings));
        if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
        auto it = parsed.find("AppPath");
        if (it == parsed.end()) return std::nullopt;
        if (!it->is_string()) throw std::runtime_error("\"AppPath\" of " + settings + " is not text");
        return it->get<std::string>() + "/Contents/Resources/" + tool;
    } catch (const std::exception& e) {
        BGP_LOG(BGP_ERROR, "%s", e.what());
        return std::nullopt;
    }
}

// Where a tool lies: its configured path, else the maker's utility folder.
std::string launchPath(const std::optional<std::string>& configured, const char* tool) {
    if (configured && !configured->empty()) return *configured;
    return platform::applicationsPath("/Applications/CORVANE Utility Pro.app/Contents/Resources") + "/" + tool;
}

// Starts TOOL for the job LOG_ID without waiting; its output goes nowhere and
// it is reaped when it ends. Throws with the platform's reason.
void startTool(const std::string& path, const std::string& logId, const std::string& group) {
    platform::ChildSpec spec;
    spec.program = path;
    spec.arguments = {logId, group};
    std::string error;
    if (!platform::startChild(spec, &error)) throw std::runtime_error(error);
}

}  // namespace

BGPMain::BGPMain(const std::string& notRunningBecause) {
    ProcessInstance<BGPMain>::set(this);
    if (!notRunningBecause.empty()) {
        standDown(notRunningBecause);
        return;
    }
    if (!takeHostLock()) return;
    cleanLog();
    // The job host keeps the log of its current run.
    if (!groupContainerPath_.empty()) bgpmain::startLog(groupContainerPath_ + "utility/logs/corvaneutil_bgpmain.txt");
    setPath();
    initTmpLogFile();
}

BGPMain::~BGPMain() {
    if (hostLock_ >= 0) ::close(hostLock_);
    ProcessInstance<BGPMain>::clear(this);
}

bool BGPMain::takeHostLock() {
    try {
        setGroupPaths();
    } catch (const std::exception&) {
        return true;  // no group folder, nothing to share: cleanLog says why
    }
    const std::string path = groupContainerPath_ + ".corvaneutil_bgpmain.lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // a folder that cannot hold it has no job file this host could share either
    if (!platform::lockFile(fd, LOCK_EX | LOCK_NB)) {
        std::string holder;
        platform::readToEnd(fd, holder);
        ::close(fd);
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
        standDown("another job host" + (holder.empty() ? std::string() : " (process " + holder + ")") +
                  " runs the jobs of " + groupContainerPath_);
        return false;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) platform::writeAll(fd, pid);
    hostLock_ = fd;
    return true;
}

void BGPMain::standDown(const std::string& why) {
    standingDown_ = true;
    _bStop = true;
    const std::string line = "corvaneutil_bgpmain: " + why + "; this one runs no job and leaves the job file and the log alone";
    platform::systemLog(LOG_NOTICE, line);
    std::fprintf(stderr, "%s\n", line.c_str());
}

BGPMain& BGPMain::sharedInstance() { return ProcessInstance<BGPMain>::get(); }

void BGPMain::setGroupPaths() {
    groupContainerPath_.clear();
    bgpPath_.clear();
    onlineUpdatePath_.clear();
    const std::string group = groupFolderOfOwnBundle();
    groupContainerPath_ = group;
    bgpPath_ = group + "utility/command/BGPLog.json";
    onlineUpdatePath_ = group + "tmp/OnlineUpdate";
}

void BGPMain::cleanLog() {
    try {
        setGroupPaths();
        const std::string logs = groupContainerPath_ + "utility/logs/";
        std::error_code ec;
        fs::remove(logs + "corvaneutil_bgpmain.txt", ec);
        for (int n = 0; n < 256; ++n) fs::remove(logs + "corvaneutil_bgpmain(" + std::to_string(n) + ").txt", ec);
    } catch (const std::exception& e) {
        BGP_LOG(BGP_ERROR, "%s", e.what());
    }
}

void BGPMain::setPath() {
    try {
        setGroupPaths();
        pkgUpdaterPath_ = getPkgUpdatePath(groupContainerPath_);
        formatToolPath_ = getFormatToolPath(groupContainerPath_);
        BGP_LOG(BGP_DEBUG, "_PkgUpdaterPath = %@, _FormatToolPath = %@", pkgUpdaterPath_.value_or("(null)"),
                formatToolPath_.value_or("(null)"));
    } catch (const std::exception& e) {
        BGP_LOG(BGP_ERROR, "%s", e.what());
    }
}

std::optional<std::string> BGPMain::getPkgUpdatePath(const std::string& group) {
    return toolBelowAppPath(group, kPkgUpdaterTool);
}

std::optional<std::string> BGPMain::getFormatToolPath(const std::string& group) {
    return toolBelowAppPath(group, kFormatTool);
}

void BGPMain::initTmpLogFile() {
    if (bgpPath_.empty()) return;
    std::error_code ec;
    if (!fs::is_directory(fs::path(bgpPath_).parent_path(), ec)) return;
    // Never through a symbolic link: another user could point it at a file of ours.
    int fd = ::open(bgpPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        BGP_LOG(BGP_ERROR, "cannot empty the job file %s", bgpPath_.c_str());
    else
        ::close(fd);
}

std::optional<json> BGPMain::readJSONFile(std::string* error) {
    try {
        if (bgpPath_.empty()) throw std::runtime_error("no job file path is set");
        const std::string data = readWhole(bgpPath_, platform::Links::Refuse);
        if (data.empty()) return json::array();
        json parsed = platform::parseJson(data);
        if (parsed.is_discarded()) throw std::runtime_error("the job file " + bgpPath_ + " is not JSON");
        return parsed;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

void BGPMain::run(const RepeatingSchedule& schedule) {
    if (standingDown_) return;
    schedule(kPollInterval, [this] { checkBGP(); });
}

void BGPMain::checkBGP() {
    if (standingDown_) return;
    try {
        BGP_LOG(BGP_DEBUG, "checkBGP...");
        if (_bStop) {
            BGP_LOG(BGP_DEBUG, "BGPMain exit");
            return;
        }
        // A file that cannot be read or parsed (one that is being written,
        // say) keeps the last list: its entries are not new next time.
        std::string error;
        std::optional<json> current = readJSONFile(&error);
        if (!current) throw std::runtime_error(error);
        BGP_LOG(BGP_DEBUG, "currentJobArray = %@", *current);
        if (!current->is_array())
            throw std::runtime_error("the job file does not hold a list: " + platform::compactJsonText(*current));

        if (!previous_) {
            previous_ = *current;
            return;
        }
        std::set<std::string> seen;
        for (const json& entry : *previous_)
            if (auto id = identity(entry)) seen.insert(*id);
        // Entries are new when the last list had no entry of their log_id;
        // an entry written twice into one list is still one job.
        std::vector<const json*> fresh;
        for (const json& entry : *current) {
            auto id = identity(entry);
            if (!id || seen.insert(*id).second) fresh.push_back(&entry);
        }
        previous_ = *current;

        for (const json* entry : fresh) {
            try {
                if (!entry->is_object())
                    throw std::runtime_error("a job entry is not an object: " + platform::compactJsonText(*entry));
                auto logId = textOf(*entry, "log_id");
                auto jobId = textOf(*entry, "job_id");
                auto stateId = textOf(*entry, "state_id");
                if (!logId || !jobId || !stateId || *stateId != "WAIT") continue;
                if (*jobId == "FormatDisk") {
                    execFormatDisk(*logId);
                } else if (std::find(std::begin(kPkgUpdaterJobs), std::end(kPkgUpdaterJobs), *jobId) !=
                           std::end(kPkgUpdaterJobs)) {
                    execPkgUpdater(*logId);
                }
            } catch (const std::exception& e) {
                BGP_LOG(BGP_ERROR, "%s", e.what());
            }
        }
    } catch (const std::exception& e) {
        BGP_LOG(BGP_ERROR, "%s", e.what());
    }
}

void BGPMain::execFormatDisk(const std::string& logId) {
    try {
        BGP_LOG(BGP_DEBUG, "execFormatDisk, log_id = %@", logId);
        startTool(launchPath(formatToolPath_, kFormatTool), logId, groupContainerPath_);
    } catch (const std::exception& e) {
        BGP_LOG(BGP_ERROR, "%s", e.what());
    }
}

void BGPMain::execPkgUpdater(const std::string& logId) {
    try {
        BGP_LOG(BGP_DEBUG, "execPkgUpdater, log_id = %@", logId);
        const std::string path = launchPath(pkgUpdaterPath_, kPkgUpdaterTool);
        BGP_LOG(BGP_DEBUG, "pkgUpdatePath = %@", path);
        BGP_LOG(BGP_DEBUG, "arguments = %@", json::array({logId, groupContainerPath_}));
        startTool(path, logId, groupContainerPath_);
    } catch (const std::exception& e) {
        BGP_LOG(BGP_ERROR, "%s", e.what());
    }
}
