#include "platform/logwriter/line_parts.h"

#include <atomic>

namespace platform::logwriter {

bool checkLevel(int level, const LevelFlags& flags) {
    unsigned char* flag;
    switch (level) {
        case 1: flag = flags.info; break;
        case 2: flag = flags.warning; break;
        case 3: flag = flags.error; break;
        case 4: flag = flags.critical; break;
        default: flag = flags.debug; break;
    }
    return flag && std::atomic_ref<unsigned char>(*flag).load(std::memory_order_relaxed) == 1;
}

const char* levelName(int level) {
    switch (level) {
        case 1: return "info";
        case 2: return "warning";
        case 3: return "error";
        case 4: return "critical";
        default: return "debug";
    }
}

std::string_view baseFileName(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string baseFunctionName(std::string_view function) {
    std::string name;
    size_t space = function.find(' ');
    if (space == std::string_view::npos) return name;
    for (char c : function.substr(space + 1)) {
        if (c == '(' || c == ':') break;
        if (c == ' ') continue;
        if (name.size() == 255) break;
        name += c;
    }
    return name;
}

namespace {

constexpr std::string_view kPasswordKeys[] = {"admin_password", "view_password", "nas_password"};

// Where the value of a key that ends at AT begins, when a separator follows:
// the key's closing quote, blanks, "=" or ":", blanks.
size_t valueStart(std::string_view text, size_t at) {
    size_t i = at;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) ++i;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size() || (text[i] != '=' && text[i] != ':')) return std::string_view::npos;
    ++i;
    while (i < text.size() && text[i] == ' ') ++i;
    return i;
}

// Where the value that begins at AT ends: past its closing quote when it is
// quoted (backslash escapes honoured), else, in a text that has a ";", at the
// last ";" of its line or the line's end (a raw value that holds ";" goes
// whole), and in one without at the first ",", "}", ")", "&" or line end.
size_t valueEnd(std::string_view text, size_t at, bool hasSemicolon) {
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        char quote = text[at];
        for (size_t i = at + 1; i < text.size(); ++i) {
            if (text[i] == '\\') {
                ++i;
            } else if (text[i] == quote) {
                return i + 1;
            }
        }
        return text.size();
    }
    if (hasSemicolon) {
        // The value may hold ";" itself: it goes whole, up to the last ";"
        // of its line (a printed entry's end), or to the line's end.
        size_t lineEnd = text.find('\n', at);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        size_t last = text.substr(0, lineEnd).rfind(';');
        return last != std::string_view::npos && last >= at ? last : lineEnd;
    }
    size_t end = text.find_first_of(",})\n&", at);
    return end == std::string_view::npos ? text.size() : end;
}

// The first password key in TEXT at or after FROM: its position and length.
std::pair<size_t, size_t> findKey(std::string_view text, size_t from) {
    std::pair<size_t, size_t> best{std::string_view::npos, 0};
    for (std::string_view key : kPasswordKeys) {
        size_t at = text.find(key, from);
        if (at < best.first) best = {at, key.size()};
    }
    return best;
}

}  // namespace

std::string removePassword(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const bool hasSemicolon = text.find(';') != std::string_view::npos;
    size_t i = 0;
    for (;;) {
        auto [at, length] = findKey(text, i);
        if (at == std::string_view::npos) break;
        size_t keyEnd = at + length;
        size_t start = valueStart(text, keyEnd);
        size_t resume;
        if (start != std::string_view::npos) {
            out.append(text.substr(i, start - i));
            resume = valueEnd(text, start, hasSemicolon);
        } else if (hasSemicolon) {
            size_t keep = std::min(text.size(), keyEnd + 4);
            out.append(text.substr(i, keep - i));
            size_t semicolon = text.find(';', keep);
            resume = semicolon == std::string_view::npos ? text.size() : semicolon;
        } else {
            out.append(text.substr(i, keyEnd - i));
            resume = keyEnd;
        }
        i = resume;
    }
    out.append(text.substr(i));
    return out;
}

std::string fileRename(std::string_view path, long number) {
    if (path.empty() || path.back() == '/') return "";
    size_t slash = path.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    std::string tag = "(" + std::to_string(number) + ")";
    std::string out(folder);
    if (dot == std::string_view::npos || dot == 0) {
        out.append(name).append(tag);
    } else {
        out.append(name.substr(0, dot)).append(tag).append(name.substr(dot));
    }
    return out;
}

}  // namespace platform::logwriter
