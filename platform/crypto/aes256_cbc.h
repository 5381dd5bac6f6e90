// AES-256 in CBC mode with PKCS#7 padding and an all-zero initialisation
// vector: the single cipher pass the stored password texts are made with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform::crypto {

inline constexpr std::size_t kAes256KeySize = 32;
inline constexpr std::size_t kAesBlockSize = 16;

// Nothing when the cipher fails (for decryption: a length that is not a
// whole number of blocks, or a padding check that fails, as a wrong key gives).
std::optional<std::vector<std::uint8_t>> aes256CbcEncrypt(std::span<const std::uint8_t, kAes256KeySize> key,
                                                          std::span<const std::uint8_t> plain);
std::optional<std::vector<std::uint8_t>> aes256CbcDecrypt(std::span<const std::uint8_t, kAes256KeySize> key,
                                                          std::span<const std::uint8_t> cipher);

}  // namespace platform::crypto
