// Copying a constant text into a caller's buffer.
#pragma once

#include <cstring>

namespace tidecore::decode {

// Copies TEXT with its terminator into DST; returns its length.
inline int copyText(char* dst, const char* text) {
    const size_t length = std::strlen(text);
    std::memcpy(dst, text, length + 1);
    return static_cast<int>(length);
}

}  // namespace tidecore::decode
