#include "apps/quillon/nginx_conf.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <vector>

namespace quillon::nginxconf {
namespace {

constexpr std::string_view kListen = "listen";
constexpr std::string_view kProxy = "proxy_pass";
constexpr std::string_view kOrigin = "add_header Access-Control-Allow-Origin";

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        auto nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i];
    }
    return text;
}

bool isActive(const std::string& line) { return line.find('#') == std::string::npos; }

bool holds(const std::string& line, std::string_view word) {
    return isActive(line) && line.find(word) != std::string::npos;
}

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The first run of digits in TEXT: the port, and not the digits of words
// behind it ("9300 backlog=511;", "9350/v2/;").
std::optional<std::string> digitsOf(const std::string& text) {
    auto start = std::find_if(text.begin(), text.end(), isDigit);
    if (start == text.end()) return std::nullopt;
    return std::string(start, std::find_if_not(start, text.end(), isDigit));
}

// A listen line whose address is an IPv6 one in brackets ("listen [::1]:9300;"):
// its colons are not the port's, so no edit touches it.
bool listensOnIpv6(const std::string& line) {
    auto at = line.find(kListen);
    if (at == std::string::npos) return false;
    at = line.find_first_not_of(" \t", at + kListen.size());
    return at != std::string::npos && line[at] == '[';
}

// The port of a bracketed IPv6 listen line: the digits after "]:".
std::optional<std::string> ipv6ListenPort(const std::string& line) {
    auto close = line.find("]:");
    if (close == std::string::npos) return std::nullopt;
    std::string rest = line.substr(close + 2);
    if (rest.empty() || !isDigit(rest[0])) return std::nullopt;
    return digitsOf(rest);
}

const std::string* firstLineWith(const std::vector<std::string>& lines, std::string_view word) {
    for (const auto& line : lines)
        if (holds(line, word)) return &line;
    return nullptr;
}

// Applies EDIT to every active line that holds WORD.
std::string editLines(const std::string& conf, std::string_view word,
                      const std::function<std::string(const std::string&)>& edit) {
    auto lines = splitLines(conf);
    for (auto& line : lines)
        if (holds(line, word)) line = edit(line);
    return joinLines(lines);
}

// LINE with the run of digits that starts at FROM replaced by PORT; the line
// unchanged when no digit stands there.
std::string replaceDigitsAt(const std::string& line, std::size_t from, const std::string& port) {
    std::size_t end = from;
    while (end < line.size() && isDigit(line[end])) ++end;
    if (end == from) return line;
    return line.substr(0, from) + port + line.substr(end);
}

// The colon before the port of the last address in TEXT: the last one, unless
// it lies inside an IPv6 address in brackets ("http://[::1]/" has no port).
std::size_t portColon(const std::string& text) {
    const auto colon = text.rfind(':');
    const auto close = text.rfind(']');
    return close != std::string::npos && colon != std::string::npos && colon < close ? std::string::npos : colon;
}

std::string portAfterLastColon(const std::string& line, const std::string& port) {
    auto colon = portColon(line);
    if (colon == std::string::npos) return line;
    return replaceDigitsAt(line, colon + 1, port);
}

std::string listenLineWithPort(const std::string& line, const std::string& port) {
    if (listensOnIpv6(line)) return line;
    if (auto colon = line.find(':'); colon != std::string::npos)
        return line.substr(0, colon) + ":" + port + ";";
    std::size_t at = line.find(kListen) + kListen.size();
    while (at < line.size() && !isDigit(line[at])) ++at;
    if (at == line.size()) return line;  // no port to replace
    return line.substr(0, at) + port + ";";
}

}  // namespace

std::optional<std::string> listenPort(const std::string& conf) {
    auto lines = splitLines(conf);
    const std::string* line = firstLineWith(lines, kListen);
    if (!line) return std::nullopt;
    if (listensOnIpv6(*line)) return ipv6ListenPort(*line);
    auto colon = line->find(':');
    if (colon == std::string::npos) return digitsOf(line->substr(line->find(kListen) + kListen.size()));
    auto next = line->find(':', colon + 1);
    return digitsOf(line->substr(colon + 1, next == std::string::npos ? next : next - colon - 1));
}

std::optional<std::string> proxyPort(const std::string& conf) {
    auto lines = splitLines(conf);
    const std::string* line = firstLineWith(lines, kProxy);
    if (!line) return std::nullopt;
    std::string url = line->substr(line->find(kProxy) + kProxy.size());
    auto colon = portColon(url);
    if (colon == std::string::npos) return std::nullopt;
    return digitsOf(url.substr(colon + 1));
}

std::optional<std::string> pidFile(const std::string& conf) {
    constexpr std::string_view kPid = "pid";
    for (const auto& line : splitLines(conf)) {
        if (!isActive(line)) continue;
        auto at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, kPid.size(), kPid) != 0) continue;
        auto value = line.find_first_not_of(" \t", at + kPid.size());
        if (value == at + kPid.size() || value == std::string::npos) continue;  // "pidfoo", or nothing behind it
        auto end = line.find_first_of(" \t;", value);
        if (end == value) continue;
        return line.substr(value, end == std::string::npos ? std::string::npos : end - value);
    }
    return std::nullopt;
}

std::string withListenPort(const std::string& conf, const std::string& port) {
    return editLines(conf, kListen, [&](const std::string& l) { return listenLineWithPort(l, port); });
}

std::string withProxyPort(const std::string& conf, const std::string& port) {
    auto edit = [&](const std::string& l) { return portAfterLastColon(l, port); };
    return editLines(editLines(conf, kProxy, edit), kOrigin, edit);
}

std::optional<std::string> withListenAddress(const std::string& conf, const std::string& address) {
    auto lines = splitLines(conf);
    for (auto& line : lines) {
        if (!holds(line, kListen)) continue;
        if (listensOnIpv6(line)) return std::nullopt;  // an IPv6 address stays as it is
        // The first word that holds a ":" is the address:port word. Tabs part
        // words as spaces do, so "listen" never counts as part of the address.
        std::size_t start = 0;
        while (start < line.size()) {
            auto end = line.find_first_of(" \t", start);
            if (end == std::string::npos) end = line.size();
            auto colon = line.find(':', start);
            if (colon != std::string::npos && colon < end) {
                if (line.compare(start, colon - start, address) == 0) return std::nullopt;
                auto next = line.find(':', colon + 1);
                std::string portField =
                    line.substr(colon + 1, (next == std::string::npos || next > end ? end : next) - colon - 1);
                // Words behind the address go; the directive still ends in ";".
                if (portField.empty() || portField.back() != ';') portField += ';';
                line = line.substr(0, start) + address + ":" + portField;
                return joinLines(lines);
            }
            start = end + 1;
        }
        return std::nullopt;  // only the first active listen line counts
    }
    return std::nullopt;
}

}  // namespace quillon::nginxconf
