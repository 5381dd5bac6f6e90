/*
 * Takes an SMB share URL apart into host and share, and finds the last name in a path. The share
 * is percent-decoded first and checked afterwards, so a forbidden character is caught whether it
 * was written plainly or as an escape. Input that breaks a rule gives an empty result, with no
 * partial one.
 */
#include "platform/volumes/smb_url.h"

namespace platform {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// TEXT with its %XX escapes decoded; nothing for a broken escape.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits have to be inside the text: "a%2" ends too early and is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%23" gives 2 * 16 + 3 = 35, which is "#".
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// A NUL, line break or other control character: it would break the mount
// table's lines that name the share.
bool hasControlCharacter(std::string_view text) {
    // The cast matters where char is signed: the bytes of a UTF-8 name above 0x7f would be
    // negative and count as control characters.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

}  // namespace

std::optional<SmbShare> parseSmbUrl(std::string_view url) {
    constexpr std::string_view kScheme = "smb://";
    if (url.substr(0, kScheme.size()) != kScheme) return std::nullopt;
    url.remove_prefix(kScheme.size());
    const std::size_t slash = url.find('/');
    // The host is checked and kept as written; escapes in it are not decoded.
    if (slash == std::string_view::npos || slash == 0 || hasControlCharacter(url.substr(0, slash))) return std::nullopt;
    SmbShare share;
    share.host = std::string(url.substr(0, slash));
    std::string_view rest = url.substr(slash + 1);
    // One closing slash is accepted, so "Media/" is "Media". A second one stays and fails the
    // check for "/" below.
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    std::optional<std::string> decoded = percentDecoded(rest);
    // The test for a failed decoding has to come first, since the others dereference the result.
    if (!decoded || decoded->empty() || decoded->find('/') != std::string::npos || hasControlCharacter(*decoded))
        return std::nullopt;
    share.share = std::move(*decoded);
    return share;
}

std::string lastPathComponent(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // With the trailing slashes gone, whatever follows the last remaining one is the name; a path
    // without any is returned whole.
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace platform
