// Constant text tables indexed by code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tidecore::decode {

// The library's fallback text.
inline constexpr const char* kUnknownText = "Unknown";

// TABLE[code], or FALLBACK for a code beyond the table (or a null entry).
template <size_t N>
const char* tableText(const char* const (&table)[N], uint64_t code,
                      const char* fallback = kUnknownText) {
    if (code >= N || table[code] == nullptr) return fallback;
    return table[code];
}

// A text table of scattered codes: {code, text} rows searched in order.
struct CodedText {
    uint64_t code;
    const char* text;
};

// The text of CODE in ROWS, or FALLBACK for a code without a row.
template <size_t N>
const char* codeText(const CodedText (&rows)[N], uint64_t code,
                     const char* fallback = kUnknownText) {
    for (const CodedText& row : rows) {
        if (row.code == code) return row.text;
    }
    return fallback;
}

}  // namespace tidecore::decode
