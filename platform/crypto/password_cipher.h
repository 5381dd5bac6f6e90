// The stored password text: one scheme for every file that keeps a password
// (the appliance registry and the local user table), so texts written by one
// component are read by the other on the same host.
//
//   key     = the first 17 characters of the host identity (platform/host_identity.h)
//             followed by the key suffix, as 32 UTF-8 bytes
//   cipher  = AES-256-CBC, zero IV, PKCS#7 padding
//   stored  = Base64(Base64(cipher text))
//
// The key is built when needed and never stored. There is no fallback key:
// without a host identity nothing is enciphered or deciphered.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform::crypto {

// The default key suffix: 15 ASCII characters, the same in every component.
inline constexpr std::string_view kDefaultPasswordKeySuffix = "corvane-pwd-key";

// The key suffix setting: an in-process value from setPasswordKeySuffix(),
// else the environment variable CORVANE_PASSWORD_KEY_SUFFIX (which child
// processes inherit), else the default. Thread-safe.
std::string passwordKeySuffix();
// Sets the in-process value; the empty text removes it.
void setPasswordKeySuffix(std::string suffix);

// The key text for an identity and a suffix: identity cut to 17 characters,
// then the suffix. The cipher uses its first 32 bytes, zero-filled when shorter.
std::string passwordKeyText(std::string_view hostUUID, std::string_view suffix);
// The 32 cipher key bytes of a key text.
std::array<std::uint8_t, 32> passwordKeyBytes(std::string_view keyText);

// Stored text of PLAIN (any length) under KEY; nothing when the cipher fails.
std::optional<std::string> encipherPassword(std::string_view plain, std::string_view keyText);
// Plain text of STORED under KEY; nothing when the text does not decode, does
// not decipher (wrong key, damaged text) or is not UTF-8.
std::optional<std::string> decipherPassword(std::string_view stored, std::string_view keyText);

// The scheme bound to one host identity, read from the host at first use (a
// failed read is tried again at the next use) or fixed at construction.
// Thread-safe.
class PasswordCipher {
public:
    PasswordCipher() = default;
    explicit PasswordCipher(std::string hostUUID);

    // The identity, or nothing when the host's cannot be read.
    std::optional<std::string> hostUUID() const;
    // The key text for the identity and the current suffix, or nothing without an identity.
    std::optional<std::string> keyText() const;
    // Nothing without an identity or when the cipher fails.
    std::optional<std::string> encrypt(std::string_view plain) const;
    std::optional<std::string> decrypt(std::string_view stored) const;

private:
    mutable std::mutex mutex_;
    mutable std::string hostUUID_;
};

}  // namespace platform::crypto
