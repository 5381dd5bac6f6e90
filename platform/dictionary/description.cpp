#include "platform/dictionary/description.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace platform {
namespace {

bool isPlain(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0 && c < 0x80; });
}

void appendText(std::string& out, std::string_view text) {
    if (isPlain(text)) {
        out += text;
        return;
    }
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\U%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

void indent(std::string& out, int level) { out.append(static_cast<size_t>(level) * 4, ' '); }

void appendValue(std::string& out, const nlohmann::json& value, int level) {
    switch (value.type()) {
        case nlohmann::json::value_t::object:
            out += "{\n";
            for (auto it = value.begin(); it != value.end(); ++it) {
                indent(out, level + 1);
                appendText(out, it.key());
                out += " = ";
                if (it->is_structured()) indent(out, level + 1);
                appendValue(out, *it, level + 1);
                out += ";\n";
            }
            indent(out, level);
            out += '}';
            break;
        case nlohmann::json::value_t::array:
            out += "(\n";
            for (size_t i = 0; i < value.size(); ++i) {
                indent(out, level + 1);
                appendValue(out, value[i], level + 1);
                out += i + 1 < value.size() ? ",\n" : "\n";
            }
            indent(out, level);
            out += ')';
            break;
        case nlohmann::json::value_t::string: appendText(out, value.get_ref<const std::string&>()); break;
        case nlohmann::json::value_t::boolean: out += value.get<bool>() ? '1' : '0'; break;
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded: out += "<null>"; break;
        default: out += value.dump(); break;
    }
}

}  // namespace

std::string describe(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    std::string out;
    appendValue(out, value, 0);
    return out;
}

bool isSecretKey(std::string_view key) {
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (std::string_view word : {"password", "passwd", "pwd", "token", "secret"})
        if (lower.find(word) != std::string::npos) return true;
    return lower == "nasinfo";
}

namespace {

// VALUE with every secret member, at any depth, masked or (DROP) left out.
nlohmann::json withSecrets(const nlohmann::json& value, bool drop) {
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& item : value) out.push_back(withSecrets(item, drop));
        return out;
    }
    if (!value.is_object()) return value;
    nlohmann::json out = nlohmann::json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!isSecretKey(it.key()))
            out[it.key()] = withSecrets(*it, drop);
        else if (!drop)
            out[it.key()] = kMaskedValue;
    }
    return out;
}

}  // namespace

nlohmann::json maskSecrets(const nlohmann::json& value) { return withSecrets(value, false); }

nlohmann::json withoutSecrets(const nlohmann::json& value) { return withSecrets(value, true); }

std::string describeMasked(const nlohmann::json& value) { return describe(maskSecrets(value)); }

}  // namespace platform
