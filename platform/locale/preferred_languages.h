// The user's preferred languages, as the desktop's locale settings give them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Most preferred first, as language tags: language, script where it tells
// written forms apart, region, joined by "-" ("zh-Hans-CN", "zh-Hant-TW",
// "en-US", "fr"). Taken from LANGUAGE (a colon-separated list), then from
// the first of LC_ALL, LC_MESSAGES and LANG that is set. Never empty: "en"
// when nothing names a language.
std::vector<std::string> preferredLanguages();

// A POSIX locale name ("zh_CN.UTF-8", "en_US", "de_DE@euro", "fr") as a
// language tag; Chinese gains its script from the region (CN and SG:
// "Hans"; TW, HK and MO: "Hant"). "C", "POSIX" and "" give "".
std::string languageTag(std::string_view localeName);

}  // namespace platform
