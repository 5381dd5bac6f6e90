// Pieces the appliance client's methods share: NasReply dictionaries, reading
// values of the appliance's loosely typed dictionaries, and the start and end
// lines of every method.
#pragma once

#include "platform/dictionary/values.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace fernlink {

// {"result": CODE, "resultStr": TEXT, "data": DATA}.
nlohmann::json nasReply(std::int64_t code, std::string text, nlohmann::json data = nlohmann::json::object());

// integerValue, sameId, textOf and hasValue: platform/dictionary/values.h.
using platform::hasValue;
using platform::integerValue;
using platform::sameId;
using platform::textOf;

// "result" of a reply, when present.
bool hasResult(const nlohmann::json& reply);
std::int64_t resultOf(const nlohmann::json& reply);

// The debug lines "========== METHOD start, inputDict = %@ ==========" and
// "========== METHOD end, retDict = %@ ==========", secrets withheld.
// OWNER is the class the method belongs to.
void logMethodStart(std::string_view method, const nlohmann::json& input, std::string_view owner = "Fernlink_Curl");
void logMethodEnd(std::string_view method, const nlohmann::json& reply, std::string_view owner = "Fernlink_Curl");
// "========== METHOD start ==========", for methods that log no input.
void logMethodStartOnly(std::string_view method, std::string_view owner = "Fernlink_Curl");

// RUN(INPUT) between the start and end lines of METHOD.
template <typename Run>
nlohmann::json loggedCall(std::string_view method, const nlohmann::json& input, Run&& run) {
    logMethodStart(method, input);
    nlohmann::json reply = run(input);
    logMethodEnd(method, reply);
    return reply;
}

}  // namespace fernlink
