/*
 * Turns passwords into salted PBKDF2 texts and checks a password against a stored text of that
 * form or of an older one that can be decrypted. hashPassword() joins prefix, iteration count,
 * salt and hash; parseHash() takes them apart, and checkPassword() derives the hash again from the
 * stored salt and count. Since each text carries its own count, changing the shared atomic count
 * affects new hashes only.
 */
#include "storage/services/password_hash.h"

#include "tidecore/text_encoding.h"

#include "platform/crypto/base64.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

namespace tidecore::services {
namespace {

constexpr size_t kSaltSize = 16;
constexpr size_t kHashSize = 32;
// Bounds the work that a count read from a stored text can ask of one check.
constexpr unsigned kMaxIterations = 10'000'000;

std::array<unsigned char, kHashSize> derive(std::string_view password, const unsigned char* salt, size_t saltSize,
                                            unsigned iterations) {
    std::array<unsigned char, kHashSize> out{};
    // A failure throws, so that the zeroed array is not taken for a derived hash.
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltSize),
                          static_cast<int>(iterations), EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
        throw std::system_error(std::make_error_code(std::errc::io_error), "PKCS5_PBKDF2_HMAC");
    return out;
}

struct HashText {
    unsigned iterations = 0;
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> hash;
};

std::optional<HashText> parseHash(std::string_view stored) {
    if (!stored.starts_with(kPasswordHashPrefix)) return std::nullopt;
    stored.remove_prefix(kPasswordHashPrefix.size());
    // With "1000$c2FsdA==$..." after the prefix, first is 4 and second 13, so the salt is the 8
    // characters from 5 on.
    const size_t first = stored.find('$');
    const size_t second = first == std::string_view::npos ? first : stored.find('$', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    HashText out;
    const auto [end, ec] = std::from_chars(stored.data(), stored.data() + first, out.iterations);
    if (ec != std::errc() || end != stored.data() + first || out.iterations == 0 || out.iterations > kMaxIterations)
        return std::nullopt;
    auto salt = platform::crypto::base64Decode(stored.substr(first + 1, second - first - 1));
    auto hash = platform::crypto::base64Decode(stored.substr(second + 1));
    // checkPassword() compares kHashSize bytes, so a hash of another length must be refused here.
    // The salt may have any length but zero.
    if (!salt || salt->empty() || !hash || hash->size() != kHashSize) return std::nullopt;
    out.salt = std::move(*salt);
    out.hash = std::move(*hash);
    return out;
}

// The clear text of an older stored text, or nothing when STORED is not one.
std::optional<std::string> oldFormText(std::string_view stored, const char* key) {
    // Three digits stand for one character, so 96 digits are the 32 characters that fit in "clear"
    // beside its terminator.
    if (stored.empty() || stored.size() % 3 != 0 || stored.size() > 96) return std::nullopt;
    for (char c : stored)
        if (c < '0' || c > '9') return std::nullopt;
    char clear[33] = {};
    const std::string text(stored);
    if (decryptString(text.c_str(), clear, 32, key) != 0) return std::nullopt;
    return std::string(clear, strnlen(clear, 32));
}

std::atomic<unsigned> iterationsOfNewHashes{kPasswordHashIterations};

}  // namespace

unsigned passwordHashIterations() { return iterationsOfNewHashes.load(); }
// 0 is raised to 1, because parseHash() refuses a count of 0.
void setPasswordHashIterations(unsigned iterations) { iterationsOfNewHashes.store(iterations ? iterations : 1); }

std::string hashPassword(std::string_view password) {
    // A fresh salt for each call makes equal passwords give different texts.
    std::array<unsigned char, kSaltSize> salt{};
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        throw std::system_error(std::make_error_code(std::errc::io_error), "RAND_bytes");
    const unsigned iterations = passwordHashIterations();
    const auto hash = derive(password, salt.data(), salt.size(), iterations);
    return std::string(kPasswordHashPrefix) + std::to_string(iterations) + "$" +
           platform::crypto::base64Encode(std::span<const std::uint8_t>(salt)) + "$" +
           platform::crypto::base64Encode(std::span<const std::uint8_t>(hash));
}

PasswordMatch checkPassword(std::string_view stored, std::string_view password, const char* key) {
    // An empty password matches nothing, whatever is stored.
    if (password.empty()) return PasswordMatch::No;
    // A text that parses as a hash is judged as one only; the older form is not tried after a
    // mismatch.
    if (const auto hash = parseHash(stored)) {
        const auto derived = derive(password, hash->salt.data(), hash->salt.size(), hash->iterations);
        return CRYPTO_memcmp(derived.data(), hash->hash.data(), kHashSize) == 0 ? PasswordMatch::Yes
                                                                                 : PasswordMatch::No;
    }
    const auto clear = oldFormText(stored, key);
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must be equal
    // first. Its time does not depend on where the bytes differ.
    if (!clear || clear->empty() || clear->size() != password.size()) return PasswordMatch::No;
    return CRYPTO_memcmp(clear->data(), password.data(), password.size()) == 0 ? PasswordMatch::YesOldForm
                                                                               : PasswordMatch::No;
}

// Tells whether the stored text has a form that can be read, not whether a password fits: an older
// text that decrypts to nothing is readable here, yet checkPassword() answers No for it.
bool readableStoredPassword(std::string_view stored, const char* key) {
    return parseHash(stored).has_value() || oldFormText(stored, key).has_value();
}

}  // namespace tidecore::services
