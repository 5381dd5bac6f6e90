// Bytes from the network as UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace fernlink {

// BYTES with every invalid UTF-8 sequence replaced by U+FFFD, so the text can
// go into a dictionary and out as JSON.
std::string utf8Text(std::string_view bytes);

// Whether BYTES are valid UTF-8 throughout.
bool isValidUtf8(std::string_view bytes);

}  // namespace fernlink
