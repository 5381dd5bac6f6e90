// The stored form of login passwords: a salted PBKDF2-HMAC-SHA256 hash, and
// the older block-encoded text that databases written before it still hold.
#pragma once

#include <string>
#include <string_view>

namespace tidecore::services {

inline constexpr std::string_view kPasswordHashPrefix = "pbkdf2-sha256$";
inline constexpr unsigned kPasswordHashIterations = 100000;

// The iterations of new hashes (kPasswordHashIterations unless a test set
// fewer, to save time); a stored hash carries its own count.
unsigned passwordHashIterations();
void setPasswordHashIterations(unsigned iterations);

// "pbkdf2-sha256$<iterations>$<salt>$<hash>" (base64 parts, 16 salt bytes,
// 32 hash bytes, 92 characters) with a fresh salt from the system's random
// source; throws std::system_error when the random source or the hash fails.
std::string hashPassword(std::string_view password);

enum class PasswordMatch { No, Yes, YesOldForm };

// Whether PASSWORD is the one STORED holds. YesOldForm: STORED is the older
// block-encoded form (KEY is its key) and should be replaced by a hash.
PasswordMatch checkPassword(std::string_view stored, std::string_view password, const char* key);

// Whether STORED is a text of either form (the empty text is not).
bool readableStoredPassword(std::string_view stored, const char* key);

}  // namespace tidecore::services
