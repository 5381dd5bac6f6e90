// Line editing of nginx.conf: reading and moving the listen port, the
// application server's port (proxy and origin lines) and the listen address.
//
// The text is handled as lines split at "\n"; a rewrite changes only the
// edited lines, so spacing, comments and the final newline stay as they were.
// A line is active when it holds no "#" at all: a comment behind a directive
// makes the whole line inactive, and inactive lines are never changed.
// Listen lines with an IPv6 address ("listen [::1]:9300;") are never edited
// either; their port is read from behind the brackets.
#pragma once

#include <optional>
#include <string>

namespace quillon::nginxconf {

// The port of the first active "listen" line, none when there is none or it
// names no port.
std::optional<std::string> listenPort(const std::string& conf);

// The port of the first active "proxy_pass" line (the digits behind its last
// ":"), none when there is none.
std::optional<std::string> proxyPort(const std::string& conf);

// The file the first active "pid" directive names (its word up to the ";"),
// none when there is none.
std::optional<std::string> pidFile(const std::string& conf);

// Every active listen line set to PORT. An "address:port" line becomes its
// text up to the first ":", then ":PORT;" (anything behind the old port
// goes); a line with a bare port keeps its text up to that port, then "PORT;".
std::string withListenPort(const std::string& conf, const std::string& port);

// Every active proxy line and every active origin line
// ("add_header Access-Control-Allow-Origin") with the digits behind its last
// ":" replaced by PORT; the rest of each line stays.
std::string withProxyPort(const std::string& conf, const std::string& port);

// The first active listen line with its address set to ADDRESS, keeping its
// layout up to the address; words behind the address word go, and the line
// still ends in ";". None when that line already names ADDRESS or holds no
// "address:port" word, so that nothing needs writing.
std::optional<std::string> withListenAddress(const std::string& conf, const std::string& address);

}  // namespace quillon::nginxconf
