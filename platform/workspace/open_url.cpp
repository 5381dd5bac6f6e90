/*
 * Starts the desktop's opener on a web address after checking its form. Both openURL overloads go
 * through startOpener, which makes that check before any process is started, and they differ only
 * in whether the caller hears how the opener ended.
 */
#include "platform/workspace/open_url.h"

#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"

#include <cctype>
#include <utility>

namespace platform {

namespace {

// PREFIX must be in lower case, as only TEXT is folded.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::string startOpener(const std::string& url, std::function<void(const ChildResult&)> onEnd) {
    if (!isWebAddress(url)) return "not an http or https address";
    ChildSpec spec;
    spec.program = fixedPath("xdg_open");
    spec.arguments = {url};
    std::string error;
    if (!startChild(spec, &error, std::move(onEnd))) return error.empty() ? "cannot start " + spec.program : error;
    return {};
}

}  // namespace

bool isWebAddress(std::string_view url) {
    for (char ch : url) {
        // As unsigned values, UTF-8 bytes above 0x7F pass; a signed char would make them negative
        // and fail the test for blanks.
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) return false;
    }
    std::size_t hostAt = 0;
    if (startsWithNoCase(url, "https://"))
        hostAt = 8;
    else if (startsWithNoCase(url, "http://"))
        hostAt = 7;
    else
        return false;
    return hostAt < url.size() && url[hostAt] != '/' && url[hostAt] != '?' && url[hostAt] != '#';
}

std::string openURL(const std::string& url) { return startOpener(url, {}); }

void openURL(const std::string& url, const OpenConfiguration& /*configuration*/,
             std::function<void(const std::string& error)> completion) {
    // The completion is copied into the callback because it is needed again below when the start
    // fails.
    std::string why = startOpener(url, [completion](const ChildResult& result) {
        if (completion) completion(result.succeeded() ? std::string() : result.describe());
    });
    if (!why.empty() && completion) completion(why);
}

}  // namespace platform
