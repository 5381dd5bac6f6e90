// The controller's own HTTP client and web service (0x2307, 0x2308).
//
// 0x2307 brings a command line ("curl -X METHOD URL [--header H] [-d BODY]
// -o /tmp/webN", N the sequence number of bytes 6-7) from byte 64 of its
// 1,024 bytes; the device runs it against its web service and keeps the
// answer under N. 0x2308 reads an answer back: a 64-byte header with the
// answer's whole length at 32, then the bytes from the piece offset (bytes
// 12-13, in the unit of byte 15 bits 6-7). An unknown N is refused with the
// firmware's "the Seq number is not found". The web service answers the CVXF
// flash routes and the shutdown; anything else gets an HTML error page.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "testing/simulator/sim_handlers.h"

namespace testing_support {
namespace {

constexpr uint16_t kFwSeqNotFound = 0xA351;
constexpr size_t kHeader = 64;
constexpr uint32_t kCommandHeaderWord = 192;
constexpr const char* kHost = "http://127.0.0.1:8080";
constexpr const char* kMethodNotAllowed = "<html><body><h1>405 Method Not Allowed</h1></body></html>";

// The words of a command line, with '...' and "..." quoting (\ escapes in
// double quotes).
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (ch == '\'' || ch == '"') {
            inWord = true;
            for (++i; i < line.size() && line[i] != ch; ++i) {
                if (ch == '"' && line[i] == '\\' && i + 1 < line.size()) ++i;
                word += line[i];
            }
        } else if (ch == ' ') {
            if (inWord) out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += ch;
            inWord = true;
        }
    }
    if (inWord) out.push_back(word);
    return out;
}

std::string ok(const nlohmann::json& data) {
    return nlohmann::json{{"error_code", 0}, {"error_msg", "OK"}, {"data", data}}.dump();
}

// The built-in routes, from what the device holds.
std::string route(SimulatedSubsystem& sub, const std::string& key, const std::string& body) {
    auto& ch = sub.channelState();
    if (key == "POST /service/flashstart") {
        if (sub.flashState().image.empty())
            return nlohmann::json{{"error_code", 2}, {"error_msg", "no image"}, {"data", nlohmann::json::array()}}.dump();
        ch.cvxfStarted = true, ch.cvxfPercent = 0, ch.cvxfFinalized = false;
        return ok(nlohmann::json::array());
    }
    if (key == "GET /service/flashstatus") {
        // Each look moves the flash on by half.
        if (ch.cvxfStarted && ch.cvxfPercent < 100) ch.cvxfPercent += 50;
        const int stage = !ch.cvxfStarted ? 0 : ch.cvxfPercent < 100 ? 1 : 2;
        return ok(nlohmann::json::array(
            {{{"status", ch.cvxfStarted ? 1 : 0}, {"options", 0}, {"stage", stage}, {"percent", ch.cvxfPercent}}}));
    }
    if (key == "POST /service/flashanalyze") {
        const auto& image = sub.flashState().image;
        if (image.empty())
            return nlohmann::json{{"error_code", 2}, {"error_msg", "no image"}, {"data", nlohmann::json::array()}}.dump();
        const auto& v = sub.flashState().version;
        char version[32];
        std::snprintf(version, sizeof version, "%u.%u.%u", v[0], v[1], v[2]);
        return ok(nlohmann::json::array({{{"fw_type", 1},
                                          {"img_type", "CVXF"},
                                          {"img_version", version},
                                          {"img_size", image.size()},
                                          {"build_date", "2026-12-01"},
                                          {"flash_date", ch.cvxfFinalized ? "2027-01-01" : ""}}}));
    }
    if (key == "POST /service/flashfinalize") {
        if (!ch.cvxfStarted || ch.cvxfPercent < 100)
            return nlohmann::json{{"error_code", 3}, {"error_msg", "flash not done"}, {"data", nlohmann::json::array()}}.dump();
        ch.cvxfFinalized = true;
        return ok(nlohmann::json::array());
    }
    if (key == "POST /service/shutdown") {
        const auto request = nlohmann::json::parse(body, nullptr, false);
        if (!request.is_object() || !request.contains("action") || !request["action"].is_number_integer())
            return nlohmann::json{{"error_code", 400}, {"error_msg", "bad request"}}.dump();
        ch.shutdownAction = request["action"].get<uint8_t>();
        return ok(nlohmann::json::object());
    }
    return kMethodNotAllowed;
}

// Runs LINE (its " -o /tmp/webN" taken off) as the device's HTTP client.
std::string runCommand(SimulatedSubsystem& sub, const std::string& line) {
    const auto w = words(line);
    if (w.empty() || w[0] != "curl") return kMethodNotAllowed;
    std::string method = "GET", url, body;
    for (size_t i = 1; i < w.size(); ++i) {
        if ((w[i] == "-X" || w[i] == "--request") && i + 1 < w.size()) method = w[++i];
        else if ((w[i] == "-d" || w[i] == "--data") && i + 1 < w.size()) body = w[++i];
        else if ((w[i] == "-H" || w[i] == "--header") && i + 1 < w.size()) ++i;
        else if (w[i].rfind("http", 0) == 0) url = w[i];
    }
    if (url.rfind(kHost, 0) != 0) return kMethodNotAllowed;
    const std::string key = method + " " + url.substr(std::string(kHost).size());
    auto& routes = sub.channelState().webRoutes;
    if (auto it = routes.find(key); it != routes.end()) return it->second;
    return route(sub, key, body);
}

SimReply webCommand(SimulatedSubsystem& sub, const SimCommand& c) {
    const auto& d = c.dataOut;
    if (d.size() < kHeader + 1 || getLe(d, 32, 4) != kCommandHeaderWord) return SimReply::fail(kFwInvalidParameter);
    const auto* text = reinterpret_cast<const char*>(d.data() + kHeader);
    const std::string line(text, strnlen(text, d.size() - kHeader));
    if (line.size() == d.size() - kHeader) return SimReply::fail(kFwInvalidParameter);  // no terminator
    const std::string suffix = " -o /tmp/web" + std::to_string(c.be16(6));
    if (line.size() < suffix.size() || line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
        return SimReply::fail(kFwInvalidParameter);
    const std::string command = line.substr(0, line.size() - suffix.size());
    auto& ch = sub.channelState();
    ch.webCommands.push_back(command);
    ch.webAnswers[c.be16(6)] = runCommand(sub, command);
    return {};
}

SimReply webAnswer(SimulatedSubsystem& sub, const SimCommand& c) {
    auto& ch = sub.channelState();
    auto it = ch.webAnswers.find(c.be16(6));
    if (it == ch.webAnswers.end()) return SimReply::fail(kFwSeqNotFound);
    std::vector<uint8_t> reply(kHeader, 0);
    if (ch.webEmptyReads) {
        --ch.webEmptyReads;
        return {std::move(reply), std::nullopt};
    }
    const std::string& answer = it->second;
    static constexpr size_t kUnits[] = {1, 512, 1024, 4096};
    const size_t offset = size_t{c.be16(12)} * kUnits[c.block[15] >> 6];
    const size_t room = replyRoom(c) > kHeader ? replyRoom(c) - kHeader : 0;
    const size_t from = std::min(offset, answer.size());
    const size_t n = std::min(room, answer.size() - from);
    putLe(reply, 32, answer.size(), 4);
    putLe(reply, 36, n, 4);
    reply.insert(reply.end(), answer.begin() + static_cast<long>(from), answer.begin() + static_cast<long>(from + n));
    return {std::move(reply), std::nullopt};
}

}  // namespace

void addWebApiHandlers(SimHandlerTable& table) {
    table.add(0x2307, webCommand);
    table.add(0x2308, webAnswer);
}

}  // namespace testing_support
