// SendCurlCommand's reading of curl's "-i" output.
#include "appliance/access/send_curl_command.h"

#include "appliance/access/utf8_text.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace {

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + separator.size());
    }
}

// "HTTP/1.1 200 OK", "HTTP/1.0 ...", "HTTP/2 ...": any version.
bool isStatusLine(std::string_view line) {
    return line.size() > 5 && line.substr(0, 5) == "HTTP/" && std::isdigit(static_cast<unsigned char>(line[5]));
}

// The value of LINE when it is the header NAME (names compare without case).
bool headerValue(std::string_view line, std::string_view name, std::string_view& value) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    value = line.substr(name.size() + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return true;
}

}  // namespace

nlohmann::json SendCurlCommand::parseRetDict(const std::string& output) {
    nlohmann::json reply = nlohmann::json::object();
    const std::string text = fernlink::utf8Text(output);
    const std::vector<std::string_view> lines = split(text, "\r\n");
    std::string code = "0";
    std::string desc;
    // One or more responses (an interim "100 Continue", redirects), each a
    // status line and headers up to an empty line; then the last one's body.
    std::size_t i = 0;
    while (i < lines.size() && isStatusLine(lines[i])) {
        const std::vector<std::string_view> words = split(lines[i], " ");
        if (words.size() > 1) {
            code = std::string(words[1]);
            reply["httpCode"] = code;
        }
        for (std::size_t w = 2; w < words.size(); ++w) {
            desc += words[w];
            desc += w + 1 == words.size() ? ". " : " ";
        }
        for (++i; i < lines.size() && !lines[i].empty(); ++i) {
            std::string_view token;
            if (headerValue(lines[i], "Nasinfo", token)) reply["retToken"] = std::string(token);
        }
        if (i < lines.size()) ++i;  // the empty line that ends the headers
    }
    // The body's last line; a body that ends in line breaks has its last line before them.
    std::size_t end = lines.size();
    while (end > i && lines[end - 1].empty()) --end;
    if (end > i) {
        std::string_view last = lines[end - 1];
        if (last.front() == '[' || last.front() == '{')
            reply["retData"] = std::string(last);
        else
            desc += last;
    }
    int codeValue = 0;
    std::from_chars(code.data(), code.data() + code.size(), codeValue);
    if (codeValue != 0) reply.update(getHttpResponse(desc));
    return reply;
}

nlohmann::json SendCurlCommand::getHttpResponse(const std::string& desc) {
    const auto open = desc.find('(');
    const auto close = open == std::string::npos ? std::string::npos : desc.find(')', open);
    if (close != std::string::npos) {
        std::string_view inner = std::string_view(desc).substr(open + 1, close - open - 1);
        while (!inner.empty() && inner.front() == ' ') inner.remove_prefix(1);
        if (inner.size() >= 2 && inner[0] == '0' && (inner[1] == 'x' || inner[1] == 'X')) inner.remove_prefix(2);
        std::uint32_t value = 0;
        auto [end, ec] = std::from_chars(inner.data(), inner.data() + inner.size(), value, 16);
        if (ec == std::errc() && end != inner.data())
            return {{"httpDesc", desc.substr(0, open)}, {"httpCode", std::to_string(value)}};
    }
    return {{"httpDesc", desc}};
}
