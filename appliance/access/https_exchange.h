// One HTTPS exchange through libcurl, the engine below the URL-session
// transport. The peer's certificate is always verified, against the host's
// trust store and the CA file of the trust setting. A redirect is followed
// only while it stays on the origin it came from (at most five times); a
// redirect elsewhere is handed back as it is.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernlink {

struct HttpsRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value" lines
    // Sent when present; libcurl then announces its length. A request
    // without a body announces none.
    std::optional<std::string> body;
};

struct HttpsResponse {
    long status = 0;  // 0 when no response arrived
    std::string body;
    int error = 0;  // libcurl's code; 0 when the exchange completed
    std::string errorText;
};

// An appliance service request: a JSON content type, the session token as
// "Nasinfo" when there is one, and DATA as the body of a POST only (a GET
// announces no body).
HttpsRequest httpsServiceRequest(const std::string& method, const std::string& url, const std::string& token,
                                 const std::string& data);

// Runs REQUEST on the calling thread.
HttpsResponse performHttps(const HttpsRequest& request);

// Runs REQUEST in the background, any number at once; COMPLETION receives the
// response on the transfer thread and must not block.
void startHttps(HttpsRequest request, std::function<void(HttpsResponse)> completion);

}  // namespace fernlink
