// One run of the curl tool as both HTTPS roads of the library make it: the
// trust setting and the header lines on curl's standard input (never on its
// argument list), http and https only, no ~/.curlrc, "-i" output, and an
// overall time limit.
#pragma once

#include "platform/process/child_process.h"

#include <chrono>
#include <string>
#include <vector>

namespace fernlink {

struct CurlLimits {
    const char* connectTimeout;     // curl's --connect-timeout
    std::chrono::seconds overall;   // curl's --max-time
};

// The config that curl reads on its standard input: the trust setting, the
// HEADER lines, and the lines of EXTRA ("data-raw = ...", "form = ...").
std::string curlConfig(const std::vector<std::string>& header, const std::string& extra);

// Runs curl for METHOD on URL within LIMITS, with CONFIG on its standard
// input; FUNCTION names the caller in the log line of a run that could not
// start or outlived its limit.
platform::ChildResult runCurl(const char* function, const std::string& method, const std::string& url,
                              const CurlLimits& limits, const std::string& config);

}  // namespace fernlink
