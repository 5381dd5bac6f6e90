#include "platform/locale/preferred_languages.h"

#include <cstdlib>

namespace platform {

std::string languageTag(std::string_view name) {
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return {};
    const std::size_t cut = name.find_first_of("_-");
    const std::string language(name.substr(0, cut));
    const std::string region = cut == std::string_view::npos ? std::string() : std::string(name.substr(cut + 1));
    std::string tag = language;
    if (language == "zh") {
        if (region == "CN" || region == "SG") tag += "-Hans";
        if (region == "TW" || region == "HK" || region == "MO") tag += "-Hant";
    }
    if (!region.empty()) tag += "-" + region;
    return tag;
}

std::vector<std::string> preferredLanguages() {
    std::vector<std::string> tags;
    const auto add = [&tags](std::string_view name) {
        std::string tag = languageTag(name);
        if (!tag.empty()) tags.push_back(std::move(tag));
    };
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest(list);
        for (std::size_t colon; (colon = rest.find(':')) != std::string_view::npos; rest.remove_prefix(colon + 1))
            add(rest.substr(0, colon));
        add(rest);
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        add(value);
        break;
    }
    if (tags.empty()) tags.push_back("en");
    return tags;
}

}  // namespace platform
