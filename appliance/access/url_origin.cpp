/*
 * Resolves and compares URLs through libcurl's URL parser. Handles are owned by Url, while part()
 * copies and frees each string that libcurl returns.
 */
#include "appliance/access/url_origin.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <tuple>

namespace fernlink {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK) return std::nullopt;
    std::string out = text;
    curl_free(text);
    return out;
}

Url parse(const std::string& text) {
    Url url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return nullptr;
    return url;
}

}  // namespace

std::string resolveUrl(const std::string& base, const std::string& location) {
    Url url = parse(base);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) return {};
    return part(url.get(), CURLUPART_URL).value_or("");
}

bool sameOrigin(const std::string& a, const std::string& b) {
    Url ua = parse(a), ub = parse(b);
    if (!ua || !ub) return false;
    auto origin = [](CURLU* u) {
        return std::tuple{part(u, CURLUPART_SCHEME), part(u, CURLUPART_HOST), part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT)};
    };
    auto oa = origin(ua.get());
    // A host is required, since two URLs without one would otherwise compare equal.
    return std::get<1>(oa).has_value() && oa == origin(ub.get());
}

}  // namespace fernlink
