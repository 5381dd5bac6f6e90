#include "appliance/access/nas_reply.h"

#include "fernlink/ilog.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace fernlink {

using nlohmann::json;

json nasReply(std::int64_t code, std::string text, json data) {
    return {{"result", code}, {"resultStr", std::move(text)}, {"data", std::move(data)}};
}

std::int64_t integerValue(const json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return 0;
        return static_cast<std::int64_t>(d);
    }
    if (!value.is_string()) return 0;
    const std::string& text = value.get_ref<const std::string&>();
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::int64_t number = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        const int digit = text[at] - '0';
        if (number > (std::numeric_limits<std::int64_t>::max() - digit) / 10) break;  // keep what fits
        number = number * 10 + digit;
    }
    return negative ? -number : number;
}

std::string textOf(const json& object, std::string_view key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool hasValue(const json& object, std::string_view key, bool mayBeEmpty) {
    if (!object.is_object()) return false;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return false;
    if (mayBeEmpty) return true;
    if (it->is_string()) return !it->get_ref<const std::string&>().empty();
    if (it->is_array() || it->is_object()) return !it->empty();
    return true;
}

bool hasResult(const json& reply) { return reply.is_object() && reply.contains("result"); }

std::int64_t resultOf(const json& reply) { return hasResult(reply) ? integerValue(reply["result"]) : 0; }

namespace {
std::string functionName(std::string_view method) { return "-[Fernlink_Curl " + std::string(method) + ":]"; }
}  // namespace

void logMethodStart(std::string_view method, const json& input) {
    iLog_tell(0, __FILE__, __LINE__, functionName(method).c_str(), "========== %s start, inputDict = %@ ==========",
              std::string(method).c_str(), input);
}

void logMethodEnd(std::string_view method, const json& reply) {
    iLog_tell(0, __FILE__, __LINE__, functionName(method).c_str(), "========== %s end, retDict = %@ ==========",
              std::string(method).c_str(), reply);
}

}  // namespace fernlink
