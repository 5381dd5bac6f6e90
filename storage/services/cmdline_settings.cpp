// The settings words of a command line and id lists.
#include "tidecore/cmdline_settings.h"

#include "tidecore/decode_common.h"
#include "tidecore/result_codes.h"

#include "storage/decode/c_boundary.h"

#include <strings.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace tidecore::services {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// TEXT as a decimal number of digits only that fits NUMBER.
template <typename Number>
bool digitsValue(std::string_view text, Number* value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size();
}

template <typename Number>
uint32_t boundedDigits(const char* text, Number* value, Number minimum, Number maximum) {
    Number read = 0;
    if (!text || !value || !digitsValue(trim(text), &read) || read < minimum || read > maximum)
        return I2_RC_INVALID_SETTING_PARAMETERS;
    *value = read;
    return I2_RC_NO_ERROR;
}

// TEXT as one of the names of TABLE (any case): its value, or nothing.
struct NamedValue {
    const char* name;
    uint8_t value;
};
template <size_t N>
bool lookUp(std::string_view text, const NamedValue (&table)[N], uint8_t* value) {
    for (const auto& row : table)
        if (sameName(text, row.name)) {
            *value = row.value;
            return true;
        }
    return false;
}

constexpr NamedValue kEnableWords[] = {{"enable", 1}, {"yes", 1}, {"on", 1}, {"disable", 0}, {"no", 0}, {"off", 0}};
constexpr NamedValue kBooleanWords[] = {{"yes", 1}, {"enable", 1}, {"no", 0}, {"disable", 0}};
constexpr NamedValue kPsuTypes[] = {{"single", 1}, {"redundant", 2}};

// The size setting NAME through PARSE.
uint32_t sizeSetting(char** words, uint32_t count, const char* name, uint64_t defaultValue, uint64_t* value,
                     uint32_t (*parse)(const char*, uint64_t*)) {
    if (!value) return I2_RC_INVALID_PARAMETER;
    char text[32];
    const uint32_t rc = retrieveCmdLineSettings(words, count, name, text, sizeof text);
    if (rc == I2_RC_NOT_FOUND || rc == I2_RC_SETTING_VALUE_EMPTY) {
        *value = defaultValue;
        return I2_RC_NO_ERROR;
    }
    return rc != I2_RC_NO_ERROR ? rc : parse(text, value);
}

}  // namespace
}  // namespace tidecore::services

using namespace tidecore::services;

extern "C" {

uint32_t processCmdLineSettings(char* text, char** words, uint32_t* count) {
    if (!text || !words || !count) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&]() -> uint32_t {
    const size_t length = std::strlen(text);
    if (length > CMDLINE_SETTINGS_MAX_LENGTH) return I2_RC_INPUT_TOO_LONG;
    if (length < 2 || text[0] != '"' || text[length - 1] != '"') return I2_RC_SETTINGS_NOT_QUOTED;
    text[length - 1] = '\0';
    std::vector<char*> found;
    for (char* word = text + 1;;) {
        char* comma = std::strchr(word, ',');
        if (comma) *comma = '\0';
        while (isBlank(*word)) ++word;
        size_t size = std::strlen(word);
        while (size > 0 && isBlank(word[size - 1])) word[--size] = '\0';
        if (size < 3) return I2_RC_INVALID_SETTING_PARAMETERS;
        found.push_back(word);
        if (!comma) break;
        word = comma + 1;
    }
    for (size_t i = 0; i < found.size(); ++i) words[i] = found[i];
    *count = static_cast<uint32_t>(found.size());
    return I2_RC_NO_ERROR;
    });
}

uint32_t processConsolecmd(char* text) {
    if (!text) return I2_RC_INVALID_PARAMETER;
    const size_t length = std::strlen(text);
    if (length > CMDLINE_SETTINGS_MAX_LENGTH) return I2_RC_INPUT_TOO_LONG;
    const char* quote = std::strchr(text, '"');
    if (!quote) return I2_RC_NO_ERROR;
    const size_t from = static_cast<size_t>(quote - text) + 1;
    const size_t rest = length - from;
    std::memmove(text, text + from, rest);
    text[rest > 0 ? rest - 1 : 0] = '\0';
    return I2_RC_NO_ERROR;
}

uint32_t cliparse_validateCmdLineSettings(char* message, char option, char** words, const char** names,
                                          uint32_t count, uint32_t nameCount) {
    if (!message || (count && !words) || (nameCount && !names)) return I2_RC_INVALID_PARAMETER;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string_view word = words[i] ? words[i] : "";
        const size_t equals = word.find('=');
        const std::string_view name = trim(word.substr(0, equals));
        if (equals == std::string_view::npos || name.empty()) {
            std::snprintf(message, CMDLINE_MESSAGE_SIZE, "-%c: invalid setting format", option);
            return I2_RC_INVALID_SETTING_PARAMETERS;
        }
        bool known = false;
        for (uint32_t n = 0; n < nameCount && !known; ++n) known = names[n] && sameName(name, names[n]);
        if (!known) {
            std::snprintf(message, CMDLINE_MESSAGE_SIZE, "-%c: invalid setting option - %.*s", option,
                          static_cast<int>(name.size()), name.data());
            return I2_RC_INVALID_SETTING_PARAMETERS;
        }
    }
    return I2_RC_NO_ERROR;
}

uint32_t retrieveCmdLineSettings(char** words, uint32_t count, const char* name, char* value, uint32_t capacity) {
    if (!name || !value || (count && !words)) return I2_RC_INVALID_PARAMETER;
    const size_t nameLength = std::strlen(name);
    for (uint32_t i = 0; i < count; ++i) {
        if (!words[i] || strncasecmp(words[i], name, nameLength) != 0) continue;
        std::string_view rest(words[i] + nameLength);
        while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
        if (rest.empty() || rest.front() != '=') continue;
        const std::string_view found = trim(rest.substr(1));
        if (found.empty()) return I2_RC_SETTING_VALUE_EMPTY;
        if (found.size() >= capacity) return I2_RC_SETTING_VALUE_TOO_LONG;
        std::memcpy(value, found.data(), found.size());
        value[found.size()] = '\0';
        return I2_RC_NO_ERROR;
    }
    return I2_RC_NOT_FOUND;
}

uint32_t getCmdLineSettingsString(char** words, uint32_t count, const char* name, const char* defaultValue,
                                  char* value, uint32_t capacity) {
    if (!defaultValue || !value || capacity == 0) return I2_RC_INVALID_PARAMETER;
    const uint32_t rc = retrieveCmdLineSettings(words, count, name, value, capacity);
    if (rc != I2_RC_NOT_FOUND) return rc;
    std::snprintf(value, capacity, "%s", defaultValue);
    return I2_RC_NO_ERROR;
}

uint32_t getCmdLineSettingsUint(char** words, uint32_t count, const char* name, uint32_t defaultValue,
                                uint32_t* value) {
    if (!value) return I2_RC_INVALID_PARAMETER;
    char text[32];
    const uint32_t rc = retrieveCmdLineSettings(words, count, name, text, sizeof text);
    if (rc == I2_RC_NOT_FOUND) {
        *value = defaultValue;
        return I2_RC_NO_ERROR;
    }
    if (rc != I2_RC_NO_ERROR) {
        *value = defaultValue;
        return I2_RC_INVALID_PARAMETER;
    }
    return digitsValue(text, value) ? I2_RC_NO_ERROR : I2_RC_INVALID_SETTING_PARAMETERS;
}

uint32_t getCmdLineSettingsBoolean(char** words, uint32_t count, const char* name, uint8_t defaultValue,
                                   uint8_t* value) {
    if (!value) return I2_RC_INVALID_PARAMETER;
    char text[32];
    const uint32_t rc = retrieveCmdLineSettings(words, count, name, text, sizeof text);
    if (rc == I2_RC_NO_ERROR && lookUp(text, kBooleanWords, value)) return I2_RC_NO_ERROR;
    *value = defaultValue;
    return rc == I2_RC_NOT_FOUND ? I2_RC_NO_ERROR : I2_RC_INVALID_PARAMETER;
}

uint32_t getCmdLineSettingsSize(char** words, uint32_t count, const char* name, uint64_t defaultValue,
                                uint64_t* value) {
    return sizeSetting(words, count, name, defaultValue, value, decod_getSize);
}

uint32_t getCmdLineSettingsSize1000Based(char** words, uint32_t count, const char* name, uint64_t defaultValue,
                                         uint64_t* value) {
    return sizeSetting(words, count, name, defaultValue, value, decod_getSize1000Based);
}

uint32_t retrieveCmdLineSettingsUint(const char* text, uint32_t* value, uint32_t minimum, uint32_t maximum) {
    return boundedDigits(text, value, minimum, maximum);
}

uint32_t retrieveCmdLineSettingsUint_Extend(const char* text, uint64_t* value, uint64_t minimum, uint64_t maximum) {
    return boundedDigits(text, value, minimum, maximum);
}

uint32_t retrieveCmdLineSettingsSize(const char* text, uint64_t* value, uint64_t minimum, uint64_t maximum) {
    if (!text || !value) return I2_RC_INVALID_PARAMETER;
    uint64_t size = 0;
    if (uint32_t rc = decod_getSize(text, &size)) return rc;
    if (size < minimum || size > maximum) return I2_RC_INVALID_SETTING_PARAMETERS;
    *value = size;
    return I2_RC_NO_ERROR;
}

uint32_t retrieveCmdLineSettingsEnable(const char* text, uint8_t* value) {
    if (!text || !value) return I2_RC_INVALID_PARAMETER;
    return lookUp(text, kEnableWords, value) ? I2_RC_NO_ERROR : I2_RC_INVALID_SETTING_PARAMETERS;
}

uint32_t retrieveCmdLineSettingsPsuType(const char* text, uint32_t* value) {
    if (!text || !value) return I2_RC_INVALID_PARAMETER;
    uint8_t type = 0;
    if (!lookUp(text, kPsuTypes, &type)) return I2_RC_INVALID_SETTING_PARAMETERS;
    *value = type;
    return I2_RC_NO_ERROR;
}

uint32_t processCmdLineIdList(const char* text, uint32_t* ids, uint32_t* count) {
    if (!ids || !count) return I2_RC_PROGRAM_ERROR;
    if (!text) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&]() -> uint32_t {
    const std::string_view list(text);
    if (list.find_first_not_of("0123456789~, \t") != std::string_view::npos) return I2_RC_INVALID_PARAMETER;
    struct Range {
        uint32_t first, last;
    };
    std::vector<Range> ranges;
    for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        const std::string_view item = trim(list.substr(at, comma - at));
        if (item.empty() || item.size() > 9 || item.find_first_of(" \t") != std::string_view::npos)
            return I2_RC_INVALID_PARAMETER;
        const size_t tilde = item.find('~');
        Range range{};
        if (!digitsValue(item.substr(0, tilde), &range.first)) return I2_RC_INVALID_PARAMETER;
        range.last = range.first;
        if (tilde != std::string_view::npos &&
            (!digitsValue(item.substr(tilde + 1), &range.last) || range.last < range.first))
            return I2_RC_INVALID_PARAMETER;
        ranges.push_back(range);
        at = comma + 1;
    }
    uint32_t stored = 0;
    for (const Range& range : ranges)
        for (uint64_t id = range.first; id <= range.last && stored < *count; ++id)
            ids[stored++] = static_cast<uint32_t>(id);
    *count = stored;
    return I2_RC_NO_ERROR;
    });
}

}  // extern "C"
