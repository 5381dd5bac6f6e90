// SLPParseSrvURL: "service:type://host[:port][/rest]" taken apart into one
// block of memory (the record followed by its texts).
#include <slp.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Views into the text given to split(), usable only while that text lives.
struct Parts {
    std::string_view type, host, rest;
    int port = 0;
};

bool split(std::string_view url, Parts& out) {
    size_t sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) return false;
    out.type = url.substr(0, sep);
    std::string_view addr = url.substr(sep + 3);
    size_t hostEnd;
    // A bracketed IPv6 host has colons of its own, so it ends at ']' and keeps its brackets.
    if (!addr.empty() && addr[0] == '[') {
        hostEnd = addr.find(']');
        if (hostEnd == std::string_view::npos) return false;
        ++hostEnd;
    } else {
        hostEnd = addr.find_first_of(":/;");
        if (hostEnd == std::string_view::npos) hostEnd = addr.size();
    }
    out.host = addr.substr(0, hostEnd);
    if (out.host.empty()) return false;
    std::string_view after = addr.substr(hostEnd);
    if (!after.empty() && after[0] == ':') {
        size_t digits = 1;
        long port = 0;
        // Stopping once the value passes 65535 keeps a long run of digits from overflowing.
        while (digits < after.size() && after[digits] >= '0' && after[digits] <= '9' && port <= 65535)
            port = port * 10 + (after[digits++] - '0');
        if (digits == 1 || port > 65535) return false;
        out.port = static_cast<int>(port);
        after = after.substr(digits);
    }
    // Refuses leftovers after the port, such as the "ab" of "h:12ab".
    if (!after.empty() && after[0] != '/' && after[0] != ';') return false;
    out.rest = after;
    return true;
}

// Copies TEXT with a terminator and moves CURSOR past it; the caller must have reserved size() + 1
// bytes.
char* place(char*& cursor, std::string_view text) {
    char* start = cursor;
    std::memcpy(cursor, text.data(), text.size());
    cursor[text.size()] = '\0';
    cursor += text.size() + 1;
    return start;
}

}  // namespace

extern "C" SLPError SLPParseSrvURL(const char* pcSrvURL, SLPSrvURL** ppSrvURL) {
    if (!pcSrvURL || !ppSrvURL) return SLP_PARAMETER_BAD;
    *ppSrvURL = nullptr;
    Parts parts;
    if (!split(pcSrvURL, parts)) return SLP_PARSE_ERROR;
    // The 4 is one terminator for each text placed below, the empty net family included.
    size_t size = sizeof(SLPSrvURL) + parts.type.size() + parts.host.size() + parts.rest.size() + 4;
    auto* url = static_cast<SLPSrvURL*>(std::malloc(size));
    if (!url) return SLP_MEMORY_ALLOC_FAILED;
    char* cursor = reinterpret_cast<char*>(url + 1);
    url->s_pcSrvType = place(cursor, parts.type);
    url->s_pcHost = place(cursor, parts.host);
    url->s_iPort = parts.port;
    url->s_pcNetFamily = place(cursor, "");
    url->s_pcSrvPart = place(cursor, parts.rest);
    *ppSrvURL = url;
    return SLP_OK;
}
