// FileManager: the download queue, its requests and the appliance session it
// prepares for them.
#include "fernlink/file_manager.h"

#include "appliance/access/appliance_errors.h"
#include "appliance/access/http_status_text.h"
#include "appliance/access/https_exchange.h"
#include "appliance/access/nas_reply.h"
#include "appliance/access/reply_wait.h"
#include "appliance/access/utf8_text.h"
#include "fernlink/fernlink_curl.h"
#include "fernlink/fernlink_main_queue.h"
#include "platform/files/app_paths.h"
#include "platform/files/json_file.h"
#include "platform/main_queue.h"
#include "platform/system_log.h"
#include "platform/workspace/file_panel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

using nlohmann::json;
using namespace fernlink;

namespace {

constexpr std::size_t kMostRunning = 3;
// How long the synchronous request waits for its reply.
constexpr std::chrono::seconds kDownloadReplyWait{600};

// The last component of PATH, trailing "/" aside ("/" itself stays "/").
std::string lastPathComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/") return path;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes BYTES as FOLDER + NAME: first into a new file beside it, which
// replaces NAME only once it is whole. A name that is no file name of that
// folder ("", ".", "..", one with "/" or NUL) and a folder that is not an absolute
// path write nothing.
bool writeDownloadedFile(const std::string& folder, const std::string& name, const json::binary_t& bytes) {
    if (folder.empty() || folder.front() != '/' || name.empty() || name == "." || name == ".." ||
        name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    const std::string target = folder + name;
    // The temporary name carries the file's own where it fits in one name of
    // the folder; a long name (up to the longest the folder takes) gets a
    // short one, so the file is still written.
    constexpr std::size_t kLongestName = 255;
    const std::string suffix = ".download-XXXXXX";
    std::string temporary =
        folder + (1 + name.size() + suffix.size() <= kLongestName ? "." + name + suffix : suffix);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

// Builds the download reply of RESPONSE and hands it to SUCCESS, or calls FAILURE.
void deliverDownload(const HttpsResponse& response, const DownloadReplyCallback& success,
                     const FailureCallback& failure) {
    json reply = {{"result", response.status},
                  {"resultStr", httpStatusText(response.status)},
                  {"data", json::object()}};
    if (!response.body.empty() && response.status == 200) {
        if (response.error != 0) {  // the file was cut short: no reply, and the wait ends
            if (failure) failure({response.error, response.errorText});
            return;
        }
        reply["data"] = json::binary(json::binary_t::container_type(response.body.begin(), response.body.end()));
    } else if (!response.body.empty()) {
        reply["resultStr"] = utf8Text(response.body);
    } else {
        if (failure) failure({response.error, response.error ? response.errorText : "the reply has no body"});
        return;
    }
    if (success) success(std::move(reply));
}

}  // namespace

struct FileManager::Impl {
    mutable std::mutex m;
    json taskList = json::array();
    json runningTaskList = json::array();
    std::string groupPath;
    std::string settingFilePath;
    std::unique_ptr<SubsysSetting> subsysSetting;
    // The workers started, kept until their report has been handled.
    std::vector<std::shared_ptr<ThreadDownloadFile>> workers;
};

FileManager::FileManager() : d_(std::make_unique<Impl>()) { init(); }

FileManager::FileManager(const std::string& groupPath, const std::string& logPath) : d_(std::make_unique<Impl>()) {
    initWithGroupPath(groupPath, logPath);
}

FileManager::~FileManager() = default;

FileManager& FileManager::sharedClient() {
    static FileManager* const shared = new FileManager();  // never destroyed: workers may report late
    return *shared;
}

FileManager& FileManager::init() {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->subsysSetting = std::make_unique<SubsysSetting>();
    // Also a queue made this way (the process-wide one among them) queues.
    d_->taskList = json::array();
    d_->runningTaskList = json::array();
    return *this;
}

FileManager& FileManager::initWithGroupPath(const std::string& groupPath, const std::string& /*logPath*/) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->subsysSetting = std::make_unique<SubsysSetting>();
    d_->subsysSetting->setFilePath(groupPath);
    d_->groupPath = groupPath;
    d_->taskList = json::array();
    d_->runningTaskList = json::array();
    return *this;
}

json FileManager::taskList() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->taskList;
}

json FileManager::runningTaskList() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->runningTaskList;
}

const std::string& FileManager::GroupPath() const { return d_->groupPath; }

void FileManager::setGroupPath(const std::string& groupPath) { d_->subsysSetting->setFilePath(groupPath); }

std::string FileManager::settingFilePath() const {
    std::lock_guard<std::mutex> lock(d_->m);
    return d_->settingFilePath;
}

void FileManager::setSettingFilePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(d_->m);
    d_->settingFilePath = path;
}

SubsysSetting& FileManager::subsysSetting() { return *d_->subsysSetting; }

void FileManager::downloadFile(const json& input) {
    mainQueue().post([this, input] {
        std::optional<std::string> folder = platform::chooseFolder();
        if (!folder) return;
        std::string localPath = *folder;
        if (localPath.back() != '/') localPath += '/';
        insertTask(textOf(input, "wwn"), input.is_object() ? input.value("srcList", json::array()) : json::array(),
                   localPath);
        runDownloadTask();
    });
}

void FileManager::insertTask(const std::string& wwn, const json& tasks, const std::string& localPath) {
    if (!tasks.is_array()) return;
    std::lock_guard<std::mutex> lock(d_->m);
    for (const json& remote : tasks) {
        if (!remote.is_string()) continue;
        const std::string remotePath = remote.get<std::string>();
        d_->taskList.push_back({{"wwn", wwn},
                                {"remotePath", remotePath},
                                {"fileName", lastPathComponent(remotePath)},
                                {"localPath", localPath},
                                {"totalSize", ""}});
    }
}

void FileManager::runDownloadTask() {
    std::vector<std::shared_ptr<ThreadDownloadFile>> started;
    {
        std::lock_guard<std::mutex> lock(d_->m);
        // Workers that have reported are let go once their report has returned.
        std::vector<std::shared_ptr<ThreadDownloadFile>> closed;
        std::erase_if(d_->workers, [&](const std::shared_ptr<ThreadDownloadFile>& worker) {
            if (!worker->closed()) return false;
            closed.push_back(worker);
            return true;
        });
        if (!closed.empty()) mainQueue().post([closed = std::move(closed)] {});
        while (d_->runningTaskList.size() < kMostRunning && !d_->taskList.empty()) {
            json task = d_->taskList[0];
            d_->runningTaskList.push_back(task);
            d_->taskList.erase(d_->taskList.begin());
            started.push_back(ThreadDownloadFile::create(*this, task));
            d_->workers.push_back(started.back());
        }
    }
    for (const auto& worker : started) worker->start();
}

void FileManager::callbackThreadDownloadFile(const json& task) {
    {
        std::lock_guard<std::mutex> lock(d_->m);
        json& running = d_->runningTaskList;
        for (auto it = running.begin(); it != running.end(); ++it) {
            if (textOf(*it, "wwn") == textOf(task, "wwn") && textOf(*it, "remotePath") == textOf(task, "remotePath") &&
                textOf(*it, "localPath") == textOf(task, "localPath")) {
                running.erase(it);
                break;
            }
        }
    }
    runDownloadTask();
}

json FileManager::getAllTaskList(const json& /*argument*/) { return taskList(); }

std::string FileManager::GroupContainerPath() { return platform::appGroupFolderPath(); }

json FileManager::getSubsysDict(const std::string& wwn) {
    const std::string group = GroupContainerPath();
    d_->subsysSetting->setFilePath(group);
    // The session is checked and renewed through a client of this registry.
    Fernlink_Curl session;
    session.setGroupPath(group);
    std::optional<json> entry = group.empty() ? std::nullopt : session.getSubsysInfoFromWWN(wwn);
    if (!entry) return {{"errorCode", kDeviceNotFound}, {"subsysDict", json::object()}};
    const json checked = session.checkNASRequestData(*entry);
    if (hasResult(checked) && resultOf(checked) != kNoError)
        return {{"errorCode", resultOf(checked)}, {"subsysDict", *entry}};
    entry = session.getSubsysInfoFromWWN(wwn);  // it may hold a new token now
    if (!entry) return {{"errorCode", kDeviceNotFound}, {"subsysDict", json::object()}};
    return {{"errorCode", kNoError}, {"subsysDict", *entry}};
}

int FileManager::renewToken(const std::string& wwn) {
    const std::string group = GroupContainerPath();
    if (group.empty()) return static_cast<int>(kDeviceNotFound);
    Fernlink_Curl session;
    session.setGroupPath(group);
    const json reply = session.loginNAS({{"wwn", wwn}});
    return hasResult(reply) ? static_cast<int>(resultOf(reply)) : 0;
}

json FileManager::doDownloadFile(const json& task) {
    const std::string wwn = textOf(task, "wwn");
    const std::string remotePath = textOf(task, "remotePath");
    const std::string localPath = textOf(task, "localPath");
    const std::string fileName = textOf(task, "fileName");
    json reply = json::object();
    for (bool renewed = false;; renewed = true) {
        const json prepared = getSubsysDict(wwn);
        if (integerValue(prepared["errorCode"]) != kNoError) return reply;
        const json& entry = prepared["subsysDict"];
        const json body = {{"uid", entry.value("nas_uid", json(""))},
                           {"domain", entry.value("nas_domain", json(""))},
                           {"src_path", remotePath}};
        reply = sendHTTPRequestHandler("POST", "https://" + textOf(entry, "ip") + "/service/fileop/download_file",
                                       textOf(entry, "nas_token"), platform::compactJsonText(body));
        const bool written = hasResult(reply) && resultOf(reply) == 200 && reply["data"].is_binary() &&
                             writeDownloadedFile(localPath, fileName, reply["data"].get_binary());
        char line[32];
        std::snprintf(line, sizeof line, "download %hdd", static_cast<short>(written));
        platform::systemLog(LOG_NOTICE, line);
        const std::string text = textOf(reply, "resultStr");
        if (!renewed && hasResult(reply) && resultOf(reply) == 401 &&
            (text == "unauthorized" || text == "Not authorized") && renewToken(wwn) == 0)
            continue;
        return reply;
    }
}

void FileManager::sendHTTPRequest(const std::string& method, const std::string& url, const std::string& token,
                                  const std::string& data, DownloadReplyCallback success, FailureCallback failure) {
    startHttps(httpsServiceRequest(method, url, token, data),
               [success = std::move(success), failure = std::move(failure)](HttpsResponse response) {
                   mainQueue().post([response = std::move(response), success, failure] {
                       deliverDownload(response, success, failure);
                   });
               });
}

json FileManager::sendHTTPRequestHandler(const std::string& method, const std::string& url, const std::string& token,
                                         const std::string& data) {
    json result = json::object();
    if (platform::isMainThread() || mainQueue().isPumpingThread()) {
        // The main queue cannot deliver while this thread waits: do the work here.
        deliverDownload(performHttps(httpsServiceRequest(method, url, token, data)),
                        [&](json reply) { result = std::move(reply); }, {});
        return result;
    }
    struct Pending {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        json reply = json::object();
    };
    // Shared with the callbacks, which may still run after a wait that ran out.
    auto pending = std::make_shared<Pending>();
    auto finish = [pending](json* reply) {
        std::lock_guard<std::mutex> lock(pending->m);
        if (reply) pending->reply = std::move(*reply);
        pending->done = true;
        pending->cv.notify_all();
    };
    sendHTTPRequest(method, url, token, data, [finish](json reply) { finish(&reply); },
                    [finish](const TransportError&) { finish(nullptr); });
    std::unique_lock<std::mutex> lock(pending->m);
    if (waitForReply(pending->cv, lock, kDownloadReplyWait, [&] { return pending->done; })) result = pending->reply;
    return result;
}
