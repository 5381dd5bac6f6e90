#include "platform/crypto/base64.h"

#include <array>

namespace platform::crypto {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;

constexpr std::array<int, 256> makeReverse() {
    std::array<int, 256> r{};
    for (int& v : r) v = kNotInAlphabet;
    for (int i = 0; i < 64; ++i) r[static_cast<unsigned char>(kAlphabet[i])] = i;
    return r;
}
constexpr std::array<int, 256> kReverse = makeReverse();

int sextet(char c) { return kReverse[static_cast<unsigned char>(c)]; }

// Appends the bytes of up to four sextets (count = 2, 3 or 4).
void emit(std::vector<std::uint8_t>& out, const int (&s)[4], int count) {
    out.push_back(static_cast<std::uint8_t>((s[0] << 2) | (s[1] >> 4)));
    if (count > 2) out.push_back(static_cast<std::uint8_t>(((s[1] & 0x0f) << 4) | (s[2] >> 2)));
    if (count > 3) out.push_back(static_cast<std::uint8_t>(((s[2] & 0x03) << 6) | s[3]));
}

}  // namespace

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        const std::uint32_t v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string base64Encode(std::string_view bytes) {
    return base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int s[4];
        int count = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') {
                // Padding only at the end of the last group, after at least two characters.
                if (!last || k < 2) return std::nullopt;
                for (int m = k; m < 4; ++m)
                    if (text[i + m] != '=') return std::nullopt;
                break;
            }
            s[k] = sextet(c);
            if (s[k] == kNotInAlphabet) return std::nullopt;
            ++count;
        }
        emit(out, s, count);
    }
    return out;
}

std::vector<std::uint8_t> base64DecodeIgnoringUnknown(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    int s[4];
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        const int v = sextet(c);
        if (v == kNotInAlphabet) continue;
        s[count++] = v;
        if (count == 4) {
            emit(out, s, 4);
            count = 0;
        }
    }
    if (count >= 2) emit(out, s, count);
    return out;
}

}  // namespace platform::crypto
