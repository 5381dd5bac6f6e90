// A request with headers of its own (a multipart upload) on the URL-session
// transport's engine, whose reply is built as the transport builds its
// replies (fernlink/url_session.h).
#pragma once

#include "appliance/access/https_exchange.h"

#include <nlohmann/json.hpp>

namespace fernlink {

// The transport's reply of RESPONSE: "result" the status (400 without a
// body), "resultStr" its text (the body on a non-200 reply with one;
// "Network is unreachable" in place of "server error"), "data" the 200
// body parsed as JSON, else as text, else {}. A 200 body cut short by an
// error gives {"result": status, "resultStr", "data": {}}.
nlohmann::json replyOfResponse(const HttpsResponse& response);

}  // namespace fernlink
