/*
 * Sends HTTPS requests and turns each response into a reply with "result", "resultStr" and "data".
 * The asynchronous path runs the exchange and then posts deliver() to the main queue, where the
 * callbacks run. The waiting path blocks on that same delivery, unless the caller's own thread
 * serves the queue, in which case it performs the exchange itself. The data and upload roads share
 * all of this and differ only in how an empty body is reported.
 */
#include "fernlink/url_session.h"

#include "appliance/access/appliance_errors.h"
#include "appliance/access/form_upload.h"
#include "fernlink/fernlink_main_queue.h"
#include "platform/main_queue.h"
#include "appliance/access/http_status_text.h"
#include "appliance/access/https_exchange.h"
#include "appliance/access/reply_wait.h"
#include "appliance/access/utf8_text.h"
#include "platform/dictionary/json_text.h"

#include <memory>

namespace fernlink {
namespace {

enum class Road { Data, Upload };

std::mutex gWaitMutex;
TimedWait gWait;

bool realWait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::chrono::nanoseconds limit,
              const std::function<bool()>& done) {
    return cv.wait_for(lock, limit, done);
}

// Returns a copy, so gWaitMutex is not held during the wait itself and setTimedWait() never blocks
// behind a waiting request.
TimedWait currentWait() {
    std::lock_guard<std::mutex> lock(gWaitMutex);
    return gWait ? gWait : TimedWait(realWait);
}

// A body that parses as a JSON object or array, else the body as text.
nlohmann::json bodyValue(const std::string& body) {
    nlohmann::json parsed = platform::parseJson(body);
    // A bare JSON value stays text: the body "12" becomes the string "12", not a number.
    if (parsed.is_object() || parsed.is_array()) return parsed;
    // Invalid bytes are replaced first because the JSON library throws when it serialises a string
    // that is not UTF-8.
    return utf8Text(body);
}

// Builds the reply of RESPONSE on ROAD and hands it to SUCCESS, or calls FAILURE.
void deliver(Road road, const HttpsResponse& response, const ReplyCallback& success,
             const FailureCallback& failure) {
    const std::string_view statusText = httpStatusText(response.status);
    nlohmann::json reply = {
        {"result", response.status}, {"resultStr", statusText}, {"data", nlohmann::json::object()}};
    const bool hasBody = !response.body.empty();
    if (hasBody && response.status == 200) {
        if (response.error != 0) {  // the body was cut short: no reply to build
            if (failure) failure({response.error, response.errorText});
            return;
        }
        reply["data"] = bodyValue(response.body);
    } else if (hasBody) {
        // With any status but 200 the body becomes the message and "data" stays empty: a 401 with
        // the body "unauthorized" gives result 401 and resultStr "unauthorized", the pair that
        // pubcldImportConfig() looks for before it renews the token.
        reply["resultStr"] = utf8Text(response.body);
    } else if (road == Road::Upload) {
        if (failure) failure({response.error, response.error ? response.errorText : "the reply has no body"});
        return;
    } else {
        // On the data road an empty body gives result 400 whatever the status was, even 200; the
        // status survives only through its text in "resultStr".
        reply["result"] = 400;
        if (statusText == "server error") reply["resultStr"] = applianceErrorText(kNetworkUnreachable);
    }
    if (success) success(std::move(reply));
}

void sendAsync(Road road, const std::string& method, const std::string& url, const std::string& token,
               const std::string& data, ReplyCallback success, FailureCallback failure) {
    // The exchange's completion does no work of its own beyond posting, so SUCCESS and FAILURE run
    // on the main queue and not on the thread that finished the exchange.
    startHttps(httpsServiceRequest(method, url, token, data),
               [road, success = std::move(success), failure = std::move(failure)](HttpsResponse response) {
                   mainQueue().post([road, response = std::move(response), success, failure] {
                       deliver(road, response, success, failure);
                   });
               });
}

nlohmann::json sendAndWait(Road road, const std::string& method, const std::string& url, const std::string& token,
                           const std::string& data) {
    nlohmann::json result = nlohmann::json::object();
    if (platform::isMainThread() || mainQueue().isPumpingThread()) {
        // The main queue cannot deliver while this thread waits: do the work here.
        deliver(road, performHttps(httpsServiceRequest(method, url, token, data)),
                [&](nlohmann::json reply) { result = std::move(reply); }, {});
        // No failure callback was passed above, so a failed exchange returns the empty object,
        // just as a failure on the waiting path below does.
        return result;
    }
    struct Pending {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        nlohmann::json reply = nlohmann::json::object();
    };
    // Shared with the callbacks, which may still run after a wait that ran out.
    auto pending = std::make_shared<Pending>();
    // A null REPLY stands for failure: the stored reply stays an empty object, but done is still
    // set so that the waiter wakes at once instead of using up its limit.
    auto finish = [pending](nlohmann::json* reply) {
        std::lock_guard<std::mutex> lock(pending->m);
        if (reply) pending->reply = std::move(*reply);
        pending->done = true;
        pending->cv.notify_all();
    };
    sendAsync(road, method, url, token, data, [finish](nlohmann::json reply) { finish(&reply); },
              [finish](const TransportError&) { finish(nullptr); });
    std::unique_lock<std::mutex> lock(pending->m);
    // When the wait runs out, the result stays an empty object, so callers cannot tell a timeout
    // from a transport failure. The lock is held again after the wait, which keeps a late finish()
    // from changing the reply while it is copied.
    if (waitForReply(pending->cv, lock, kSessionReplyWait, [&] { return pending->done; })) result = pending->reply;
    return result;
}

}  // namespace

bool waitForReply(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::chrono::nanoseconds limit,
                  const std::function<bool()>& done) {
    return currentWait()(cv, lock, limit, done);
}

// Runs deliver() directly on the caller's thread, so the captured references are still valid when
// the callbacks use them.
nlohmann::json replyOfResponse(const HttpsResponse& response) {
    nlohmann::json result;
    deliver(Road::Data, response, [&](nlohmann::json reply) { result = std::move(reply); },
            [&](const TransportError&) {
                // On the data road only a 200 whose body was cut short gets here; the partial body
                // is dropped and "data" is left empty.
                result = {{"result", response.status},
                          {"resultStr", httpStatusText(response.status)},
                          {"data", nlohmann::json::object()}};
            });
    return result;
}

void UrlSession::sendHTTPRequest(const std::string& method, const std::string& url, const std::string& token,
                                 const std::string& data, ReplyCallback success, FailureCallback failure) {
    sendAsync(Road::Data, method, url, token, data, std::move(success), std::move(failure));
}

nlohmann::json UrlSession::sendHTTPRequestHandler(const std::string& method, const std::string& url,
                                                  const std::string& token, const std::string& data) {
    return sendAndWait(Road::Data, method, url, token, data);
}

void UrlSession::sendFileUploadHTTPRequest(const std::string& method, const std::string& url,
                                           const std::string& token, const std::string& data, ReplyCallback success,
                                           FailureCallback failure) {
    sendAsync(Road::Upload, method, url, token, data, std::move(success), std::move(failure));
}

nlohmann::json UrlSession::sendFileUploadHTTPRequestHandler(const std::string& method, const std::string& url,
                                                            const std::string& token, const std::string& data) {
    return sendAndWait(Road::Upload, method, url, token, data);
}

// Replaces the wait for the whole process; an empty WAIT brings back the real cv.wait_for(). A
// wait already under way keeps the function it started with.
void UrlSession::setTimedWait(TimedWait wait) {
    std::lock_guard<std::mutex> lock(gWaitMutex);
    gWait = std::move(wait);
}

}  // namespace fernlink
