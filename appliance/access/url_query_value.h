// Percent-encoding of a text that stands as one query value of a URL.
#pragma once

#include <string>
#include <string_view>

namespace fernlink {

// TEXT with every UTF-8 byte outside the letters and digits of ASCII and
// "-", ".", "_", "~" written as %XX (upper-case hex), so "+" gives "%2B",
// "/" "%2F", "&" "%26" and "=" "%3D": the value can neither end early nor
// add a parameter.
std::string queryValueEncoded(std::string_view text);

}  // namespace fernlink
