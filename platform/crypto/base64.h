// Base64 (standard alphabet, "=" padding, no line breaks).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {

std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view bytes);

// Strict decoding: the text must be whole groups of four alphabet characters,
// padded with "=" at the end only. Anything else gives nothing.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

// Lenient decoding: characters outside the alphabet are skipped; a "=" ends
// the data. A dangling single character is dropped.
std::vector<std::uint8_t> base64DecodeIgnoringUnknown(std::string_view text);

}  // namespace platform::crypto
