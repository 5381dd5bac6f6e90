// The body of the appliance's event list (fernlink_curl_services.def).
#pragma once

#include <nlohmann/json.hpp>

namespace fernlink {

// {} without "search". With it: "search" as given, and with a "minute" of
// the text "0" the entry's "event_timestamp" as "timestamp" (none while it
// is "-1" or missing), with any other "minute" that "minute".
nlohmann::json eventListBody(const nlohmann::json& input, const nlohmann::json& entry);

}  // namespace fernlink
