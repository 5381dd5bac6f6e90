// URL helpers for following redirects: the transports follow a redirect only
// when it stays on the origin (scheme, host and port) it came from.
#pragma once

#include <string>

namespace fernlink {

// LOCATION (a redirect target, absolute or relative) made absolute against
// BASE; empty when either does not parse.
std::string resolveUrl(const std::string& base, const std::string& location);

// True when both URLs parse and have the same scheme, host and port.
bool sameOrigin(const std::string& a, const std::string& b);

}  // namespace fernlink
