// The URL-session transport of the appliance client: one HTTPS request
// through libcurl whose reply is built and handed over on the main queue
// (fernlink::mainQueue()), in an asynchronous form with callbacks and a
// synchronous form that waits for them.
//
// The request carries "Content-Type: application/json", "Nasinfo: <token>"
// unless the token is empty, and the body only when the method is "POST"
// (libcurl then announces its length; a request without body announces none).
//
// The reply (a NasReply):
//   "result"    the HTTP status; 400 when no body arrived
//   "resultStr" the status text (httpStatusText); on a non-200 reply with a
//               body, the body as UTF-8 text; with no body and the text
//               "server error" (no connection), "Network is unreachable"
//   "data"      on a 200 reply, the body parsed as JSON (an object or an
//               array), else the body as text; otherwise an empty object
#pragma once

#include "fernlink/fernlink_export.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace fernlink {

// Why a request delivered no reply.
struct TransportError {
    int code = 0;  // libcurl's code, 0 when the exchange itself completed
    std::string text;
};

using ReplyCallback = std::function<void(nlohmann::json reply)>;
using FailureCallback = std::function<void(const TransportError& error)>;

// How long the synchronous forms wait for the reply.
inline constexpr std::chrono::seconds kSessionReplyWait{120};

// A bounded wait: waits on CV (LOCK held) until DONE() holds or LIMIT passes;
// returns DONE(). Tests replace it so that no test waits for real time.
using TimedWait = std::function<bool(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                                     std::chrono::nanoseconds limit, const std::function<bool()>& done)>;

class FERNLINK_API UrlSession {
public:
    // Starts the request and returns at once; SUCCESS is called on the main
    // queue with the reply. FAILURE is called, on the main queue, only when a
    // 200 reply with a body ended in a transfer error (the reply is then
    // incomplete); every other outcome, no connection included, is a reply.
    static void sendHTTPRequest(const std::string& method, const std::string& url, const std::string& token,
                                const std::string& data, ReplyCallback success, FailureCallback failure);

    // The request and its reply as above, waiting at most kSessionReplyWait;
    // an empty object when no reply came in time or FAILURE was called. Called
    // on the main thread (or the thread pumping the main queue), which could
    // not deliver the reply while it waits, it does the request on the
    // calling thread and builds the reply there.
    static nlohmann::json sendHTTPRequestHandler(const std::string& method, const std::string& url,
                                                 const std::string& token, const std::string& data);

    // The upload pair: the same request; a non-empty body with status 200 and
    // no error gives "data" as above, a non-empty body with another status
    // gives "resultStr" = the body; an empty body, or a 200 body cut short by
    // an error, calls FAILURE (and the synchronous form returns an empty
    // object at once).
    static void sendFileUploadHTTPRequest(const std::string& method, const std::string& url,
                                          const std::string& token, const std::string& data, ReplyCallback success,
                                          FailureCallback failure);
    static nlohmann::json sendFileUploadHTTPRequestHandler(const std::string& method, const std::string& url,
                                                           const std::string& token, const std::string& data);

    // Replaces the wait of the synchronous forms, and of the download
    // queue's requests (an empty one restores the real wait).
    static void setTimedWait(TimedWait wait);
};

}  // namespace fernlink
