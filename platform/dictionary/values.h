// Reading values of loosely typed dictionaries (nlohmann::json), where a
// number may come as a text and a key may be missing or null.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The whole number VALUE holds: a number as it is (cut to whole), a text by
// its leading digits (an optional sign, blanks before it); anything else 0.
std::int64_t integerValue(const nlohmann::json& value);

// The whole number VALUE is or spells out: a number without a fraction, or
// a text of an optional sign and decimal digits only, within 64 bits;
// nothing for anything else (the empty text, "1.5", "12a", " 7").
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value);

// Whether A and B name the same id: as integers when both are whole numbers
// (a number or a text of digits, so 7, 7.0 and "7" are one id), else when
// they are equal values (texts exactly). Null is no id and matches nothing.
bool sameId(const nlohmann::json& a, const nlohmann::json& b);

// The text under KEY of OBJECT; empty when OBJECT is no object, KEY is
// absent or its value is no text.
std::string textOf(const nlohmann::json& object, std::string_view key);

// Whether OBJECT holds KEY with a value that is not empty: a text of at least
// one character, a list or object of at least one element, any number or
// truth value. With MAYBEEMPTY any value but null counts.
bool hasValue(const nlohmann::json& object, std::string_view key, bool mayBeEmpty = false);

}  // namespace platform
