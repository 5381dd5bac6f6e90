/*
 * Escapes and unescapes URL text byte by byte, so a character of several UTF-8 bytes becomes
 * several %XX groups. Both encoders share one loop and differ in a predicate: the path form keeps
 * "/" and escapes "~", the query form does the reverse.
 */
#include "fernlink/url_encoding.h"

#include "appliance/access/url_query_value.h"

namespace {

bool letterOrDigit(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool keptInPaths(unsigned char c) { return letterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '/'; }

bool keptInQueryValues(unsigned char c) { return letterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// TEXT with every byte that KEPT refuses written as %XX.
template <typename Kept>
std::string percentEncoded(std::string_view text, Kept kept) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Without the unsigned cast, a byte above 0x7F could be negative and index outside kHex.
        // The byte 0xC3 gives "%C3".
        auto c = static_cast<unsigned char>(ch);
        if (kept(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string URLEncodedString(std::string_view text) { return percentEncoded(text, keptInPaths); }

std::string fernlink::queryValueEncoded(std::string_view text) { return percentEncoded(text, keptInQueryValues); }

// A "%" without two hex digits after it is copied as it stands: "%41" gives "A", while "%4" and
// "%4G" stay unchanged. "+" is not turned into a space.
std::string URLDecodedString(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
