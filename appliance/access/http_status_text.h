// The short English texts of HTTP status codes that the URL-session replies
// carry in "resultStr" ("no error" for 200, "unauthorized" for 401, ...).
#pragma once

#include <string_view>

namespace fernlink {

// The text of STATUS; a code without a text of its own gets its class's text
// ("informational", "success", "redirected", "client error", "server error");
// 0 and other codes outside 100-599 give "server error".
std::string_view httpStatusText(long status);

}  // namespace fernlink
