// SendCurlCommand's runs of the curl tool.
#include "fernlink/send_curl_command.h"

#include "appliance/access/appliance_errors.h"
#include "appliance/access/curl_output.h"
#include "appliance/access/curl_run.h"
#include "appliance/access/trust_setting.h"
#include "appliance/access/url_origin.h"
#include "fernlink/ilog.h"
#include "platform/dictionary/description.h"
#include "platform/dictionary/json_text.h"
#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fernlink {
namespace {

using std::chrono::seconds;

// The names the log lines carry.
constexpr const char* kCommandFunction = "+[SendCurlCommand sendCurlCommand:withMethod:withHeader:withData:]";
constexpr const char* kUploadFunction = "+[SendCurlCommand sendCurlUpload:withHeader:withfilePath:]";
constexpr int kDebug = 0;
constexpr int kError = 3;

constexpr CurlLimits kCommandLimits{"30", seconds(120)};
constexpr CurlLimits kUploadLimits{"180", seconds(1800)};
// The runner ends a curl that outlives its own limit by this much.
constexpr seconds kRunnerMargin{30};
constexpr int kMaxRedirects = 5;

// TEXT as a double-quoted curl config value.
std::string configQuoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\v': out += "\\v"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// A header line cannot hold a line break; one from outside would add headers of its own.
std::string headerLine(std::string_view line) {
    std::string out;
    for (char c : line)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

// curl reads config lines of up to 100 KiB; a body that does not fit one goes
// in a private file that the config names.
constexpr std::size_t kLongestConfigValue = 96 * 1024;

// A file only this user can read, removed with the object.
class PrivateFile {
public:
    explicit PrivateFile(const std::string& bytes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-curl-body-XXXXXX").string();
        int fd = ::mkstemp(pattern.data());  // mode 0600
        if (fd < 0) return;
        path_ = pattern;
        bool written = true;
        for (std::size_t done = 0; written && done < bytes.size();) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            written = n > 0;
            if (written) done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0 || !written) {
            ::unlink(path_.c_str());
            path_.clear();
        }
    }
    ~PrivateFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;
    const std::string& path() const { return path_; }  // empty when it could not be written

private:
    std::string path_;
};

// The config line that sends DATA as it is: in the config itself, or from
// BODYFILE when it is too long for a config line.
std::string bodyConfig(const std::string& data, std::optional<PrivateFile>& bodyFile) {
    std::string quoted = configQuoted(data);
    if (quoted.size() <= kLongestConfigValue) return "data-raw = " + quoted + "\n";
    if (bodyFile.emplace(data); !bodyFile->path().empty())
        return "data-binary = " + configQuoted("@" + bodyFile->path()) + "\n";
    iLog_tell(kError, __FILE__, __LINE__, kCommandFunction, "cannot keep a request body of %zu bytes for curl",
              data.size());
    return {};
}

// The header lines for the log, secret values masked by header name.
std::string headersForLog(const std::vector<std::string>& header) {
    nlohmann::json lines = nlohmann::json::array();
    for (const auto& line : header) {
        auto colon = line.find(':');
        bool secret = colon != std::string::npos && platform::isSecretKey(line.substr(0, colon));
        lines.push_back(secret ? line.substr(0, colon) + ": " + std::string(platform::kMaskedValue) : line);
    }
    return platform::describe(lines);
}

// The body for the log: a JSON body as a dictionary, which the log writer
// prints with its secret members masked; of any other body, whose secrets
// cannot be told apart, only its length.
nlohmann::json bodyForLog(const std::string& data) {
    nlohmann::json parsed = platform::parseJson(data);
    if (!parsed.is_discarded()) return parsed;
    std::string length = "<";
    length += std::to_string(data.size());
    length += " bytes>";
    return length;
}

// The reply for the log: its body ("retData", the appliance's raw text) as
// bodyForLog gives it, so the log writer masks the body's secrets by key at
// every depth, or prints only the length of a body that is not JSON.
nlohmann::json replyForLog(const nlohmann::json& reply) {
    nlohmann::json logged = reply;
    if (auto it = logged.find("retData"); it != logged.end() && it->is_string())
        *it = bodyForLog(it->get<std::string>());
    return logged;
}

// The first line of TEXT that holds WHAT (curl's verbose output also holds
// the request headers, which stay out of the log); empty when none does.
std::string lineHolding(const std::string& text, std::string_view what) {
    auto at = text.find(what);
    if (at == std::string::npos) return {};
    auto begin = text.rfind('\n', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    return text.substr(begin, text.find('\n', at) - begin);
}

nlohmann::json failureReply(std::int64_t code) {
    return {{"httpCode", code}, {"httpDesc", applianceErrorText(code)}};
}

}  // namespace

// The config that curl reads on its standard input: the trust setting, the
// header lines, and the lines of EXTRA ("data-raw = ...", "form = ...").
std::string curlConfig(const std::vector<std::string>& header, const std::string& extra) {
    std::string config;
    if (std::string ca = caFile(); !ca.empty()) config += "cacert = " + configQuoted(ca) + "\n";
    for (const auto& line : header) config += "header = " + configQuoted(headerLine(line)) + "\n";
    return config + extra;
}

// Runs curl for METHOD on URL within LIMITS, with CONFIG on its standard input.
platform::ChildResult runCurl(const char* function, const std::string& method, const std::string& url,
                              const CurlLimits& limits, const std::string& config) {
    platform::ChildSpec spec;
    spec.program = platform::fixedPath("curl");
    // -q first: no ~/.curlrc. -sS -v: no progress meter, but the reasons of a
    // failure (such as "Network is unreachable") on standard error.
    spec.arguments = {"-q", "--config", "-", "--globoff", "--proto", "=http,https", "-sS", "-v",
                      "-X", method, "--url", url, "-i",
                      "--connect-timeout", limits.connectTimeout,
                      "--max-time", std::to_string(limits.overall.count())};
    spec.standardInput = config;
    spec.timeLimit = limits.overall + kRunnerMargin;
    platform::ChildResult result = platform::runChild(spec);
    if (!result.started || result.timedOut)
        iLog_tell(kError, __FILE__, __LINE__, function, "curl: %@", result.describe());
    return result;
}

}  // namespace fernlink

using namespace fernlink;

nlohmann::json SendCurlCommand::sendCurlCommand(const std::string& url, const std::string& method,
                                                const std::vector<std::string>& header, const std::string& data) {
    iLog_tell(kDebug, __FILE__, __LINE__, kCommandFunction, "========== sendCurlCommand start ==========");
    iLog_tell(kDebug, __FILE__, __LINE__, kCommandFunction, "url = %@", url);
    iLog_tell(kDebug, __FILE__, __LINE__, kCommandFunction, "method = %@", method);
    iLog_tell(kDebug, __FILE__, __LINE__, kCommandFunction, "header = %@", headersForLog(header));
    const nlohmann::json loggedBody = bodyForLog(data);
    iLog_tell(kDebug, __FILE__, __LINE__, kCommandFunction, "jsonData = %@", loggedBody);

    std::optional<PrivateFile> bodyFile;
    const std::string extra = data.empty() ? "" : bodyConfig(data, bodyFile);
    platform::ChildResult run = runCurl(kCommandFunction, method, url, kCommandLimits, curlConfig(header, extra));
    nlohmann::json reply;
    if (!run.standardOutput.empty()) {
        reply = parseRetDict(run.standardOutput);
    } else if (std::string reason = lineHolding(run.standardError, "Network is unreachable"); !reason.empty()) {
        iLog_tell(kError, __FILE__, __LINE__, kCommandFunction, "Network Error: %@, Cmd: %@", reason, url);
        reply = failureReply(kNetworkUnreachable);
    } else {
        reply = failureReply(kNothingReturned);
    }

    iLog_tell(kDebug, __FILE__, __LINE__, kCommandFunction, "retDict = %@", replyForLog(reply));
    iLog_tell(kDebug, __FILE__, __LINE__, kCommandFunction, "========== sendCurlCommand end ==========");
    return reply;
}

nlohmann::json SendCurlCommand::sendCurlUpload(const std::string& url, const std::vector<std::string>& header,
                                               const std::string& filePath) {
    iLog_tell(kDebug, __FILE__, __LINE__, kUploadFunction, "========== sendCurlUpload start ==========");
    iLog_tell(kDebug, __FILE__, __LINE__, kUploadFunction, "url = %@", url);
    iLog_tell(kDebug, __FILE__, __LINE__, kUploadFunction, "method = POST");
    iLog_tell(kDebug, __FILE__, __LINE__, kUploadFunction, "header = %@", headersForLog(header));
    iLog_tell(kDebug, __FILE__, __LINE__, kUploadFunction, "filePath = %@", filePath);

    std::string extra;
    if (!filePath.empty()) {
        // Quoted inside the form value, so ";" or "," in the path stay part of it.
        std::string quotedPath;
        for (char c : filePath) {
            if (c == '"' || c == '\\') quotedPath += '\\';
            quotedPath += c;
        }
        extra = "form = " + configQuoted("filename=@\"" + quotedPath + "\"") + "\n";
    }
    const std::string config = curlConfig(header, extra);
    // Redirects are followed by hand, and only while they stay on the origin they came from.
    std::string target = url;
    std::string output;
    for (int hop = 0;; ++hop) {
        output = runCurl(kUploadFunction, "POST", target, kUploadLimits, config).standardOutput;
        const int status = lastResponseStatus(output);
        if (hop == kMaxRedirects || status < 300 || status > 399) break;
        std::string next = resolveUrl(target, lastResponseHeader(output, "Location"));
        if (next.empty() || !sameOrigin(target, next)) break;
        target = std::move(next);
    }
    nlohmann::json reply = output.empty() ? failureReply(kNothingReturned) : parseRetDict(output);

    iLog_tell(kDebug, __FILE__, __LINE__, kUploadFunction, "retDict = %@", replyForLog(reply));
    iLog_tell(kDebug, __FILE__, __LINE__, kUploadFunction, "========== sendCurlUpload end ==========");
    return reply;
}
