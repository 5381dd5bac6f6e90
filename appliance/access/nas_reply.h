// Pieces the appliance client's methods share: NasReply dictionaries, reading
// values of the appliance's loosely typed dictionaries, and the start and end
// lines of every method.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace fernlink {

// {"result": CODE, "resultStr": TEXT, "data": DATA}.
nlohmann::json nasReply(std::int64_t code, std::string text, nlohmann::json data = nlohmann::json::object());

// The whole number VALUE holds: a number as it is (cut to whole), a text by
// its leading digits (an optional sign, blanks before it); anything else 0.
std::int64_t integerValue(const nlohmann::json& value);

// The text under KEY of OBJECT; empty when OBJECT is no object, KEY is
// absent or its value is no text.
std::string textOf(const nlohmann::json& object, std::string_view key);

// Whether OBJECT holds KEY with a value that is not empty: a text of at least
// one character, a list or object of at least one element, any number or
// truth value. With MAYBEEMPTY any value but null counts.
bool hasValue(const nlohmann::json& object, std::string_view key, bool mayBeEmpty = false);

// "result" of a reply, when present.
bool hasResult(const nlohmann::json& reply);
std::int64_t resultOf(const nlohmann::json& reply);

// The debug lines "========== METHOD start, inputDict = %@ ==========" and
// "========== METHOD end, retDict = %@ ==========", secrets withheld.
void logMethodStart(std::string_view method, const nlohmann::json& input);
void logMethodEnd(std::string_view method, const nlohmann::json& reply);

}  // namespace fernlink
