// Reading curl's "-i" output: SendCurlCommand's CurlReply and the helpers of curl_output.h.
#include "appliance/access/curl_output.h"
#include "fernlink/send_curl_command.h"
#include "appliance/access/utf8_text.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace fernlink {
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

// "HTTP/1.1 200 OK", "HTTP/1.0 ...", "HTTP/2 ...": any version. curl speaks
// HTTP/2 to a peer that offers it; taking only "HTTP/1.1" lines would turn
// every such reply into one without a status.
bool isStatusLine(std::string_view line) {
    return line.size() > 5 && line.substr(0, 5) == "HTTP/" && std::isdigit(static_cast<unsigned char>(line[5]));
}

// The value of LINE when it is the header NAME. Names compare without case,
// as HTTP has them (HTTP/2 sends them in lower case).
std::optional<std::string_view> headerValue(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return std::nullopt;
    std::string_view value = line.substr(name.size() + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return value;
}

struct Response {
    std::vector<std::string_view> statusWords;
    std::vector<std::string_view> headers;
};

// curl's output: one or more responses (an interim "100 Continue", redirects),
// each a status line and headers up to an empty line, then the last one's body.
struct Output {
    std::vector<Response> responses;
    std::vector<std::string_view> bodyLines;
};

Output read(std::string_view text) {
    Output out;
    const std::vector<std::string_view> lines = split(text, "\r\n");
    std::size_t i = 0;
    while (i < lines.size() && isStatusLine(lines[i])) {
        Response response{split(lines[i], " "), {}};
        for (++i; i < lines.size() && !lines[i].empty(); ++i) response.headers.push_back(lines[i]);
        if (i < lines.size()) ++i;  // the empty line that ends the headers
        out.responses.push_back(std::move(response));
    }
    out.bodyLines.assign(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
    return out;
}

}  // namespace

int lastResponseStatus(const std::string& output) {
    Output out = read(output);
    int status = 0;
    if (!out.responses.empty() && out.responses.back().statusWords.size() > 1) {
        std::string_view code = out.responses.back().statusWords[1];
        std::from_chars(code.data(), code.data() + code.size(), status);
    }
    return status;
}

std::string lastResponseHeader(const std::string& output, std::string_view name) {
    Output out = read(output);
    if (out.responses.empty()) return {};
    for (std::string_view line : out.responses.back().headers)
        if (auto value = headerValue(line, name)) return std::string(*value);
    return {};
}

}  // namespace fernlink

nlohmann::json SendCurlCommand::parseRetDict(const std::string& output) {
    nlohmann::json reply = nlohmann::json::object();
    const std::string text = fernlink::utf8Text(output);
    const fernlink::Output out = fernlink::read(text);
    std::string code = "0";
    std::string desc;
    for (const fernlink::Response& response : out.responses) {
        const auto& words = response.statusWords;
        if (words.size() > 1) {
            code = std::string(words[1]);
            reply["httpCode"] = code;
        }
        for (std::size_t w = 2; w < words.size(); ++w) {
            desc += words[w];
            desc += w + 1 == words.size() ? ". " : " ";
        }
        for (std::string_view line : response.headers)
            if (auto token = fernlink::headerValue(line, "Nasinfo")) reply["retToken"] = std::string(*token);
    }
    // The body's last line; a body that ends in line breaks has its last line before them.
    auto last = out.bodyLines.rbegin();
    while (last != out.bodyLines.rend() && last->empty()) ++last;
    if (last != out.bodyLines.rend()) {
        if (last->front() == '[' || last->front() == '{')
            reply["retData"] = std::string(*last);
        else
            desc += *last;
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
        // Words in parentheses are no code: read as 0 they would turn an
        // error reply into a success.
        if (ec == std::errc() && end != inner.data())
            return {{"httpDesc", desc.substr(0, open)}, {"httpCode", std::to_string(value)}};
    }
    return {{"httpDesc", desc}};
}
