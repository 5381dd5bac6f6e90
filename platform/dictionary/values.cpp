#include "platform/dictionary/values.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace platform {

using nlohmann::json;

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

std::optional<std::int64_t> wholeNumber(const json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    std::size_t at = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    if (at == text.size()) return std::nullopt;
    std::uint64_t number = 0;
    const std::uint64_t limit = text[0] == '-' ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    for (; at < text.size(); ++at) {
        if (!std::isdigit(static_cast<unsigned char>(text[at]))) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        if (number > (limit - digit) / 10) return std::nullopt;
        number = number * 10 + digit;
    }
    if (text[0] == '-') return number == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                                  : -static_cast<std::int64_t>(number);
    return static_cast<std::int64_t>(number);
}

bool sameId(const json& a, const json& b) {
    if (a.is_null() || b.is_null()) return false;
    const auto x = wholeNumber(a);
    const auto y = wholeNumber(b);
    if (x || y) return x && y && *x == *y;
    return a == b;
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

}  // namespace platform
