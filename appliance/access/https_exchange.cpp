/*
 * Runs HTTP requests through libcurl, either on the calling thread or on one shared background
 * thread. Both ways use the same transfer object, which owns the easy handle, sets its options and
 * decides after each exchange whether to go another round for a redirect. The background engine
 * takes new transfers through a locked queue, moves them to a map that its thread works on, and
 * calls the completion when no further round is due. libcurl keeps pointers into the transfer
 * object, so that object must stay in place until its handle is done.
 */
#include "appliance/access/https_exchange.h"

#include "appliance/access/trust_setting.h"
#include "appliance/access/url_origin.h"

#include <curl/curl.h>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace fernlink {
namespace {

constexpr int kMaxRedirects = 5;
constexpr long kConnectTimeoutSeconds = 60;
// A transfer that moves no byte for this long is given up.
constexpr long kIdleTimeoutSeconds = 60;

void initCurlOnce() {
    static std::once_flag once;
    // The global setup must come before other libcurl use and is run once, whichever thread gets
    // here first.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    // libcurl takes a count other than the one it passed in as a write error and aborts the
    // transfer.
    return size * count;
}

// One request on one easy handle, through its redirects.
class Transfer {
public:
    Transfer(HttpsRequest request, std::function<void(HttpsResponse)> completion = {})
        : request_(std::move(request)), completion_(std::move(completion)) {
        initCurlOnce();
        easy_ = curl_easy_init();
        for (const auto& line : request_.headers) headers_ = curl_slist_append(headers_, line.c_str());
        headers_ = curl_slist_append(headers_, "Expect:");  // send the body at once, without asking first
        configure(request_.url);
    }
    ~Transfer() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(easy_);
    }
    // A copy would free the same handle and header list twice, and libcurl would still write to
    // the first object's buffers.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return easy_; }

    // After an exchange that ended with RC: true when a same-origin redirect
    // was set up for another round.
    bool followRedirect(CURLcode rc) {
        // With five redirects already followed, a sixth redirect reply is returned to the caller
        // as the response.
        if (rc != CURLE_OK || redirects_ >= kMaxRedirects) return false;
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return false;
        char* target = nullptr;
        curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &target);
        // The same header list goes out on each round, so staying on the origin keeps headers such
        // as a session token from reaching another host. A 307 or 308 that passes repeats the
        // method and body.
        if (!target || !sameOrigin(currentUrl_, target)) return false;
        // As browsers do: 303, and 301/302 after a POST, continue as a GET without body.
        if (status == 303 || ((status == 301 || status == 302) && request_.method == "POST")) {
            request_.method = "GET";
            request_.body.reset();
        }
        ++redirects_;
        // The redirect reply's own body was collected here too and would otherwise stand before
        // the final one.
        body_.clear();
        // The target text belongs to the easy handle. It is copied into a string for this call
        // before the handle is reset.
        configure(target);
        return true;
    }

    HttpsResponse response(CURLcode rc) {
        HttpsResponse out;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &out.status);
        // Moves the collected body out, so this is called once, after the last round. A transfer
        // that failed midway still hands over its status and the part of the body that arrived.
        out.body = std::move(body_);
        out.error = rc;
        // libcurl may leave the buffer empty on a failure; the general text for the code then
        // stands in.
        if (rc != CURLE_OK) out.errorText = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(rc);
        return out;
    }

    void complete(CURLcode rc) {
        if (completion_) completion_(response(rc));
    }

private:
    void configure(const std::string& url) {
        currentUrl_ = url;
        // Clears the options of the previous round, such as a POST that now continues as a GET, so
        // each option needed must be set again below.
        curl_easy_reset(easy_);
        errorBuffer_[0] = '\0';
        curl_easy_setopt(easy_, CURLOPT_URL, currentUrl_.c_str());
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https,http");
        // Keeps libcurl from using signals for timeouts, which matters as transfers run on several
        // threads.
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        // Each request is a session of its own: no connection outlives it.
        curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        // Without a CA file libcurl's default trust store stays in force.
        if (std::string ca = caFile(); !ca.empty()) {
            caFile_ = std::move(ca);
            curl_easy_setopt(easy_, CURLOPT_CAINFO, caFile_.c_str());
        }
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, kIdleTimeoutSeconds);
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
        const std::string& method = request_.method;
        if (request_.body) {
            curl_easy_setopt(easy_, CURLOPT_POST, 1L);
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body->size()));
            // libcurl does not copy this data, so the body must live in the request member until
            // the exchange ends. The explicit size lets it hold zero bytes.
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body->data());
            // Replaces only the method word; the request is still sent the way a POST is.
            if (method != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method == "GET") {
            curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            // Tells libcurl not to wait for a body, which a HEAD reply does not carry.
            curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
        } else {
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    }

    HttpsRequest request_;
    std::function<void(HttpsResponse)> completion_;
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::string currentUrl_;
    std::string caFile_;
    std::string body_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    int redirects_ = 0;
};

// The background transfers: one thread drives every running transfer
// through one multi handle. Transfers still running when the process ends
// are dropped without completion.
class TransferEngine {
public:
    static TransferEngine& instance() {
        static TransferEngine engine;
        return engine;
    }

    void start(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard<std::mutex> lock(m_);
            incoming_.push_back(std::move(transfer));
        }
        // Ends the loop's poll early. A wakeup sent while the loop is not polling makes its next
        // poll return at once, so a new transfer is not left waiting.
        curl_multi_wakeup(multi_);
    }

private:
    TransferEngine() {
        initCurlOnce();
        multi_ = curl_multi_init();
        // Started last, because the loop uses the multi handle at once.
        thread_ = std::thread([this] { loop(); });
    }

    ~TransferEngine() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
        // After the join no other thread touches the map or the multi handle, so the cleanup below
        // needs no lock. Easy handles leave the multi handle before they are freed.
        thread_.join();
        for (auto& [easy, transfer] : active_) curl_multi_remove_handle(multi_, easy);
        active_.clear();
        curl_multi_cleanup(multi_);
    }

    void loop() {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_);
                if (stopping_) return;
                for (auto& transfer : incoming_) {
                    curl_multi_add_handle(multi_, transfer->easy());
                    active_[transfer->easy()] = std::move(transfer);
                }
                incoming_.clear();
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                // The handle and result are read first because the message is no longer valid once
                // the handle is removed.
                CURL* easy = msg->easy_handle;
                CURLcode rc = msg->data.result;
                curl_multi_remove_handle(multi_, easy);
                auto it = active_.find(easy);
                if (it == active_.end()) continue;
                if (it->second->followRedirect(rc)) {
                    // Removing and adding the handle again is what makes libcurl start it anew
                    // with the new options.
                    curl_multi_add_handle(multi_, easy);
                    continue;
                }
                // Taken out of the map before the completion runs, outside the lock, so a
                // completion may start another request. The transfer is freed at the end of this
                // pass.
                std::unique_ptr<Transfer> done = std::move(it->second);
                active_.erase(it);
                done->complete(rc);
            }
            // Sleeps until there is socket activity, a libcurl timer, a wakeup or one second has
            // passed.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    CURLM* multi_ = nullptr;
    std::thread thread_;
    std::mutex m_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    std::map<CURL*, std::unique_ptr<Transfer>> active_;  // the loop thread's own
};

}  // namespace

HttpsResponse performHttps(const HttpsRequest& request) {
    Transfer transfer(request);
    CURLcode rc;
    do {
        // Runs at most six times: the first request and five redirects.
        rc = curl_easy_perform(transfer.easy());
    } while (transfer.followRedirect(rc));
    return transfer.response(rc);
}

void startHttps(HttpsRequest request, std::function<void(HttpsResponse)> completion) {
    TransferEngine::instance().start(std::make_unique<Transfer>(std::move(request), std::move(completion)));
}

HttpsRequest httpsServiceRequest(const std::string& method, const std::string& url, const std::string& token,
                                 const std::string& data) {
    HttpsRequest request;
    request.method = method;
    request.url = url;
    request.headers.push_back("Content-Type: application/json");
    if (!token.empty()) request.headers.push_back("Nasinfo: " + token);
    // A POST with empty data still has a body, of length 0. For other methods the data is not
    // used.
    if (method == "POST") request.body = data;
    return request;
}

}  // namespace fernlink
