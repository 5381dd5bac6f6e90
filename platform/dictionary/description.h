// Dictionaries (nlohmann::json) in their printed form, and secrets masked by
// key before anything is printed.
//
// The printed form is the one the log lines carry:
//
//   {
//       "nas_password" = ******;
//       wwn = 2000001378AC;
//       "portals" =     (
//           1,
//           2
//       );
//   }
//
// Keys and texts are quoted unless they are plain letters and digits;
// numbers print bare, true and false as 1 and 0, null as <null>.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace platform {

using Dictionary = nlohmann::json;

// What a masked value is replaced with.
inline constexpr std::string_view kMaskedValue = "******";

// The printed form of VALUE (a bare text prints as itself, unquoted).
std::string describe(const nlohmann::json& value);

// True for keys whose values are secrets: any key that contains "password",
// "passwd", "pwd", "token" or "secret" (any case), and "Nasinfo", the header
// that carries the session token.
bool isSecretKey(std::string_view key);

// A copy of VALUE with the value of every secret key, at any depth, replaced
// by kMaskedValue (also when it is a dictionary or a list).
nlohmann::json maskSecrets(const nlohmann::json& value);

// A copy of VALUE without the members of secret keys, at any depth.
nlohmann::json withoutSecrets(const nlohmann::json& value);

// describe(maskSecrets(value)): the form for logs.
std::string describeMasked(const nlohmann::json& value);

}  // namespace platform
