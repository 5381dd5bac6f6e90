/*
 * Turns a request for a file or folder into a file URL, either through an installed runner or by
 * running the chooser tool and reading the path it prints. The runner is shared by all threads and
 * guarded by a mutex. The two URL functions convert between local paths and percent-encoded file
 * URLs, and the chooser's answer passes through the first of them.
 */
#include "platform/workspace/open_panel.h"

#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"

#include <filesystem>
#include <mutex>

namespace platform {
namespace {

std::mutex gRunnerMutex;
OpenPanelRunner gRunner;

std::optional<std::string> desktopPanel(const OpenPanelRequest& request) {
    ChildSpec spec;
    spec.program = fixedPath("file_panel");
    spec.arguments = {"--file-selection"};
    if (request.canChooseDirectories && !request.canChooseFiles) spec.arguments.push_back("--directory");
    if (!request.prompt.empty()) spec.arguments.push_back("--title=" + request.prompt);
    // No time limit: the panel waits for the user as long as the user takes.
    ChildResult result = runChild(spec);
    if (!result.succeeded()) return std::nullopt;
    std::string path = result.standardOutput;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    // A line break left after trimming means the output was more than one path, so it counts as no
    // choice.
    if (path.empty() || path.front() != '/' || path.find('\n') != std::string::npos) return std::nullopt;
    std::error_code error;
    return fileUrlOfPath(path, std::filesystem::is_directory(path, error));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> runOpenPanel(const OpenPanelRequest& request) {
    OpenPanelRunner runner;
    {
        std::lock_guard<std::mutex> lock(gRunnerMutex);
        // The runner is copied under the lock and called outside it, so a panel that stays open
        // does not block setOpenPanelRunner.
        runner = gRunner;
    }
    return runner ? runner(request) : desktopPanel(request);
}

void setOpenPanelRunner(OpenPanelRunner runner) {
    std::lock_guard<std::mutex> lock(gRunnerMutex);
    gRunner = std::move(runner);
}

std::string fileUrlOfPath(std::string_view path, bool directory) {
    static const char* kHex = "0123456789ABCDEF";
    std::string url = "file://";
    // Bytes are taken as unsigned so that those above 127 index kHex correctly; "#" (0x23) becomes
    // "%23", and each byte of a UTF-8 character gets its own escape.
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    if (directory && (path.empty() || path.back() != '/')) url += '/';
    return url;
}

std::string pathOfFileUrl(std::string_view url) {
    if (url.starts_with("file://")) {
        url.remove_prefix(7);
        // Nine characters go, not ten: the "/" after "localhost" starts the path.
        if (url.starts_with("localhost/")) url.remove_prefix(9);
    }
    std::string path;
    for (std::size_t i = 0; i < url.size(); ++i) {
        // The bounds test covers both digits, so low may read i + 2 once high is valid. An
        // incomplete or malformed escape such as "%4" or "%zz" is kept as plain text.
        const int high = url[i] == '%' && i + 2 < url.size() ? hexValue(url[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(url[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
            path += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            path += url[i];
        }
    }
    return path;
}

}  // namespace platform
