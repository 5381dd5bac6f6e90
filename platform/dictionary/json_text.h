// The one road from outside text to a dictionary: network replies, port
// messages, the job file, the registry and settings files are all parsed
// here.
//
// The parse itself does not recurse, but copies, printing and masking of the
// result do, so a text nested deeper than kMaxJsonDepth levels is refused as
// malformed before it is parsed: a hostile peer or a damaged file cannot
// exhaust the stack of whoever reads it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

namespace platform {

// Far above the nesting of any document of the system (a few levels).
inline constexpr std::size_t kMaxJsonDepth = 512;

// True when no array or object of TEXT lies more than MAX_DEPTH levels deep
// (brackets inside JSON strings do not count).
bool withinJsonDepth(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

// TEXT parsed; a discarded value (is_discarded()) when it is not JSON or is
// nested past kMaxJsonDepth. Never throws.
nlohmann::json parseJson(std::string_view text);

}  // namespace platform
