// Network addresses that come from outside (discovery replies, callers) are
// used only when they are plain dotted IPv4 texts.
#pragma once

#include <string_view>

namespace platform {

// True for "a.b.c.d" with four decimal parts of 0..255 and nothing else (no
// blanks, no leading zeros, no host names, no other spellings).
bool isDottedIPv4(std::string_view text);

}  // namespace platform
