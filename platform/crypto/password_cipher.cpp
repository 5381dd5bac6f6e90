#include "platform/crypto/password_cipher.h"

#include "platform/crypto/aes256_cbc.h"
#include "platform/crypto/base64.h"
#include "platform/host_identity.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>

namespace platform::crypto {
namespace {

constexpr std::size_t kIdentityPart = 17;
constexpr const char* kSuffixEnv = "CORVANE_PASSWORD_KEY_SUFFIX";

std::mutex gSuffixMutex;
std::string& suffixOverride() {
    static std::string s;
    return s;
}

std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(std::span<const std::uint8_t> b) {
    std::size_t i = 0;
    while (i < b.size()) {
        const std::uint8_t c = b[i];
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xe0) == 0xc0) { n = 1; cp = c & 0x1f; }
        else if ((c & 0xf0) == 0xe0) { n = 2; cp = c & 0x0f; }
        else if ((c & 0xf8) == 0xf0) { n = 3; cp = c & 0x07; }
        else return false;
        if (i + n >= b.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            if ((b[i + k] & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (b[i + k] & 0x3f);
        }
        static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        i += n + 1;
    }
    return true;
}

}  // namespace

std::string passwordKeySuffix() {
    {
        std::lock_guard<std::mutex> lock(gSuffixMutex);
        if (!suffixOverride().empty()) return suffixOverride();
    }
    if (const char* env = std::getenv(kSuffixEnv); env && *env) return env;
    return std::string(kDefaultPasswordKeySuffix);
}

void setPasswordKeySuffix(std::string suffix) {
    std::lock_guard<std::mutex> lock(gSuffixMutex);
    suffixOverride() = std::move(suffix);
}

std::string passwordKeyText(std::string_view hostUUID, std::string_view suffix) {
    std::string key(hostUUID.substr(0, kIdentityPart));
    key += suffix;
    return key;
}

std::array<std::uint8_t, 32> passwordKeyBytes(std::string_view keyText) {
    std::array<std::uint8_t, kAes256KeySize> key{};
    std::memcpy(key.data(), keyText.data(), std::min(keyText.size(), key.size()));
    return key;
}

std::optional<std::string> encipherPassword(std::string_view plain, std::string_view keyText) {
    const auto key = passwordKeyBytes(keyText);
    auto cipher = aes256CbcEncrypt(key, bytesOf(plain));
    if (!cipher) return std::nullopt;
    return base64Encode(base64Encode(*cipher));
}

std::optional<std::string> decipherPassword(std::string_view stored, std::string_view keyText) {
    auto inner = base64Decode(stored);
    if (!inner) return std::nullopt;
    const auto cipher = base64DecodeIgnoringUnknown(
        std::string_view(reinterpret_cast<const char*>(inner->data()), inner->size()));
    if (cipher.empty()) return std::nullopt;
    const auto key = passwordKeyBytes(keyText);
    auto plain = aes256CbcDecrypt(key, cipher);
    if (!plain || !isUtf8(*plain)) return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

PasswordCipher::PasswordCipher(std::string hostUUID) : hostUUID_(std::move(hostUUID)) {}

std::optional<std::string> PasswordCipher::hostUUID() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (hostUUID_.empty()) hostUUID_ = platform::hostUUID().value_or("");
    if (hostUUID_.empty()) return std::nullopt;
    return hostUUID_;
}

std::optional<std::string> PasswordCipher::keyText() const {
    auto id = hostUUID();
    if (!id) return std::nullopt;
    return passwordKeyText(*id, passwordKeySuffix());
}

std::optional<std::string> PasswordCipher::encrypt(std::string_view plain) const {
    auto key = keyText();
    if (!key) return std::nullopt;
    return encipherPassword(plain, *key);
}

std::optional<std::string> PasswordCipher::decrypt(std::string_view stored) const {
    auto key = keyText();
    if (!key) return std::nullopt;
    return decipherPassword(stored, *key);
}

}  // namespace platform::crypto
