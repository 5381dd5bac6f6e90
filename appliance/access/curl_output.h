// Reading curl's "-i" output beyond the CurlReply.
#pragma once

#include <string>
#include <string_view>

namespace fernlink {

// The status code of the last response in OUTPUT, 0 when there is none.
int lastResponseStatus(const std::string& output);

// The value of the header NAME (any case) of the last response in OUTPUT;
// empty when absent.
std::string lastResponseHeader(const std::string& output, std::string_view name);

}  // namespace fernlink
