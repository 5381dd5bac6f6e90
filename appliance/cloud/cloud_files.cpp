// The members that move files between the appliance and a place the user
// picks: the transfer logs and the configuration saved to text files, and
// the configuration uploaded from one. The panels run on the main queue;
// the member waits for them.
#include "appliance/cloud/cloud_file_steps.h"

#include "appliance/access/appliance_errors.h"
#include "appliance/access/form_upload.h"
#include "appliance/access/https_exchange.h"
#include "appliance/access/multipart_body.h"
#include "appliance/access/nas_reply.h"
#include "appliance/access/utf8_text.h"
#include "appliance/cloud/cloud_member.h"
#include "fernlink/fernlink_cloud.h"
#include "fernlink/fernlink_main_queue.h"
#include "platform/files/json_file.h"
#include "platform/main_queue.h"
#include "platform/system_log.h"
#include "platform/time/clock.h"
#include "platform/workspace/open_panel.h"

#include <syslog.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>

using nlohmann::json;
using namespace fernlink;

namespace {

constexpr std::string_view kOwner = "Fernlink_Cloud";
constexpr std::chrono::seconds kStepWait{120};
constexpr std::string_view kImportPath = "/service/pubcld/import_config";
// The same boundary every time: 29 hyphens and 29 digits.
constexpr std::string_view kBoundary = "-----------------------------33183571222395225404655091580";

bool onMainThread() { return platform::isMainThread() || fernlink::mainQueue().isPumpingThread(); }

// Set while a step runs on its caller's thread, which waits for nothing after it.
thread_local bool tStepOnCaller = false;

// A step on the main queue: it gets the reply so far and hands its outcome to FINISH, once.
using Finish = std::function<void(json reply)>;
using Step = std::function<void(json reply, Finish finish)>;

// Runs STEP on the main queue (at once on the main thread, which could not
// pump the queue while it waits) and waits for its end: without a bound, or
// at most LIMIT on CLOCK. REPLY takes the outcome of a step that ended in
// time; a later outcome changes nothing.
void runStep(const Step& step, json& reply, std::optional<std::chrono::nanoseconds> limit, platform::Clock& clock) {
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        json reply;
    };
    auto shared = std::make_shared<Shared>();
    shared->reply = reply;
    Finish finish = [shared](json outcome) {
        std::lock_guard<std::mutex> lock(shared->m);
        if (shared->done) return;
        shared->reply = std::move(outcome);
        shared->done = true;
        shared->cv.notify_all();
    };
    if (onMainThread()) {
        tStepOnCaller = true;
        step(reply, finish);
        tStepOnCaller = false;
    } else {
        fernlink::mainQueue().post([step, finish, start = reply] { step(start, finish); });
    }
    std::unique_lock<std::mutex> lock(shared->m);
    const auto done = [&] { return shared->done; };
    const bool ended = limit ? clock.waitFor(shared->cv, lock, *limit, done) : (shared->cv.wait(lock, done), true);
    if (ended) reply = shared->reply;
}

// "yyyy_MM_dd_HH_mm" of CLOCK's wall time, local.
std::string fileStamp(platform::Clock& clock) {
    const std::time_t now = std::chrono::system_clock::to_time_t(clock.wallNow());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y_%m_%d_%H_%M", &local);
    return text;
}

// The save step's panel and file: nothing when the panel was cancelled,
// else whether TEXT was written to <chosen place>PREFIX<stamp>.txt.
std::optional<bool> saveInChosenPlace(const std::string& prompt, std::string_view prefix, const std::string& text,
                                      platform::Clock& clock) {
    const auto url = platform::runOpenPanel({prompt, /*canChooseFiles=*/true, /*canChooseDirectories=*/true});
    if (!url) return std::nullopt;
    std::string place = platform::pathOfFileUrl(*url);
    std::error_code error;
    if (!place.empty() && place.back() != '/' && std::filesystem::is_directory(place, error)) place += '/';
    return platform::writeTextFile(place + std::string(prefix) + fileStamp(clock) + ".txt", text);
}

bool isTextReply(const json& reply) {
    return hasResult(reply) && resultOf(reply) == 200 && reply.contains("data") && reply["data"].is_string();
}

// The entry's value of KEY as a form field's text.
std::string fieldText(const json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return "";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// The file at PATH as UTF-8 text, or why it cannot be had.
std::optional<std::string> readUtf8File(const std::string& path, std::string& why) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        why = path + ": " + std::strerror(EISDIR);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        why = path + ": the file could not be read";
        return std::nullopt;
    }
    std::string text = std::move(bytes).str();
    if (!isValidUtf8(text)) {
        why = path + ": the file is not UTF-8 text";
        return std::nullopt;
    }
    return text;
}

// The import's upload step on ENTRY: the panel, the file, the multipart
// request and its reply.
Step uploadStep(json entry) {
    return [entry = std::move(entry)](json reply, Finish finish) {
        const auto url = platform::runOpenPanel({"", /*canChooseFiles=*/true, /*canChooseDirectories=*/false});
        if (!url) return finish(std::move(reply));
        const std::string path = platform::pathOfFileUrl(*url);
        std::string why;
        const std::optional<std::string> text = readUtf8File(path, why);
        if (!text) {
            platform::systemLog(LOG_ERR, "Error reading file: " + why);
            return finish(nasReply(kUnknownError, "Error reading file: " + why));
        }
        HttpsRequest request;
        request.method = "POST";
        request.url = cloud::serviceUrl(textOf(entry, "ip"), kImportPath);
        request.body = multipartBody(kBoundary,
                                     {{"uid", fieldText(entry, "nas_uid")}, {"domain", fieldText(entry, "nas_domain")}},
                                     {"filename", multipartFileName(path), "text/plain", *text});
        request.headers.push_back("Content-Length: " + std::to_string(request.body->size()));
        const std::string token = fieldText(entry, "nas_token");
        if (!token.empty()) request.headers.push_back("Nasinfo: " + token);
        request.headers.push_back("Content-Type: multipart/form-data; boundary=" + std::string(kBoundary));
        if (tStepOnCaller) {
            // The caller's own thread: nobody pumps the queue while it waits.
            return finish(replyOfResponse(performHttps(request)));
        }
        startHttps(std::move(request), [finish](HttpsResponse response) {
            fernlink::mainQueue().post([finish, response = std::move(response)] { finish(replyOfResponse(response)); });
        });
    };
}

}  // namespace

namespace fernlink::cloud {

void saveTransferLog(Fernlink_Cloud& cloud, const json&, const json&, json& reply) {
    if (!isTextReply(reply)) return;
    platform::Clock& clock = cloud.clock();
    const Step step = [&clock](json outcome, Finish finish) {
        const std::optional<bool> saved = saveInChosenPlace("Save", "transfer_log_", outcome["data"], clock);
        if (saved && !*saved) {
            outcome["result"] = kUnknownError;
            outcome["resultStr"] = "Failed to download transfer log";
        } else {
            outcome["data"] = {{"data", json::array()}, {"addition", {{"download_status", saved ? 1 : 0}}}};
        }
        finish(std::move(outcome));
    };
    runStep(step, reply, std::nullopt, clock);
}

void saveExportedConfig(Fernlink_Cloud& cloud, const json&, json& reply) {
    if (!isTextReply(reply)) return;
    platform::Clock& clock = cloud.clock();
    const Step step = [&clock](json outcome, Finish finish) {
        const std::optional<bool> saved = saveInChosenPlace("", "cloud_backup_config_", outcome["data"], clock);
        if (saved && !*saved) outcome["resultStr"] = "Failed to save config";
        finish(std::move(outcome));
    };
    runStep(step, reply, kStepWait, clock);
}

}  // namespace fernlink::cloud

json Fernlink_Cloud::pubcldImportConfig(const json& input) {
    constexpr std::string_view kName = "pubcldImportConfig";
    logMethodStart(kName, cloud::maskedForLog(input), kOwner);
    long long code = hasValue(input, "wwn") ? kNoError : kInvalidParameter;
    const std::string wwn = textOf(input, "wwn");
    json reply = json::object();
    bool started = false;
    for (int attempt = 0; attempt < 2 && code == kNoError; ++attempt) {
        if (attempt == 1 && (code = renewToken(wwn)) != kNoError) break;
        json lookup = getSubsysDict(wwn);
        if ((code = integerValue(lookup["errorCode"])) != kNoError) break;
        started = true;
        runStep(uploadStep(lookup["subsysDict"]), reply, kStepWait, clock());
        // Only this text of an expired session leads to the second attempt here.
        if (!(hasResult(reply) && resultOf(reply) == 401 && textOf(reply, "resultStr") == "unauthorized")) break;
    }
    if (!started) reply = nasReply(code, errorDesc(code));
    logMethodEnd(kName, reply, kOwner);
    return reply;
}
