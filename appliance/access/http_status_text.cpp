/*
 * Looks up a short text for an HTTP status in a constant table and falls back to a text for the
 * status's hundred when the table has no row for it. The views returned point at string literals,
 * so they stay valid for the whole run.
 */
#include "appliance/access/http_status_text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace fernlink {
namespace {

// Sorted by code.
constexpr std::array<std::pair<long, std::string_view>, 45> kTexts{{
    {100, "continue"},
    {101, "switching protocols"},
    {200, "no error"},
    {201, "created"},
    {202, "accepted"},
    {203, "non-authoritative information"},
    {204, "no content"},
    {205, "reset content"},
    {206, "partial content"},
    {300, "multiple choices"},
    {301, "moved permanently"},
    {302, "found"},
    {303, "see other"},
    {304, "not modified"},
    {305, "needs proxy"},
    {307, "redirected"},
    {308, "redirected"},
    {400, "bad request"},
    {401, "unauthorized"},
    {402, "payment required"},
    {403, "forbidden"},
    {404, "not found"},
    {405, "method not allowed"},
    {406, "unacceptable"},
    {407, "proxy authentication required"},
    {408, "request timed out"},
    {409, "conflict"},
    {410, "no longer exists"},
    {411, "length required"},
    {412, "precondition failed"},
    {413, "request too large"},
    {414, "requested URL too long"},
    {415, "unsupported media type"},
    {416, "requested range not satisfiable"},
    {417, "expectation failed"},
    {422, "unprocessable entity"},
    {429, "too many requests"},
    {500, "internal server error"},
    {501, "unimplemented"},
    {502, "bad gateway"},
    {503, "service unavailable"},
    {504, "gateway timed out"},
    {505, "unsupported version"},
    {507, "insufficient storage"},
    {511, "network authentication required"},
}};

}  // namespace

std::string_view httpStatusText(long status) {
    // Binary search, so a new row must go in at its place by code, and the array's size of 45 must
    // grow with it. For 418 it stops at the 422 row, the codes differ, and 418 / 100 = 4 gives
    // "client error".
    auto it = std::lower_bound(kTexts.begin(), kTexts.end(), status,
                               [](const auto& row, long code) { return row.first < code; });
    if (it != kTexts.end() && it->first == status) return it->second;
    switch (status / 100) {
        case 1: return "informational";
        case 2: return "success";
        case 3: return "redirected";
        case 4: return "client error";
        // Takes 5xx codes without a row along with values such as 0 or 600.
        default: return "server error";
    }
}

}  // namespace fernlink
