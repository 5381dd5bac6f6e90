#include "platform/procfs/process_table.h"

#include "platform/procfs/proc_file.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>

namespace platform {
namespace {

bool allDigits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    return true;
}

}  // namespace

std::optional<std::vector<pid_t>> processIds() {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
    if (!dir) return std::nullopt;
    std::vector<pid_t> ids;
    while (dirent* e = ::readdir(dir.get())) {
        if (!allDigits(e->d_name)) continue;
        pid_t pid = static_cast<pid_t>(std::stol(e->d_name));
        if (pid != 0) ids.push_back(pid);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::optional<std::vector<ProcessInfo>> runningProcesses() {
    auto ids = processIds();
    if (!ids) return std::nullopt;
    std::vector<ProcessInfo> found;
    for (pid_t pid : *ids)
        if (auto executable = processExecutable(pid)) found.push_back({pid, std::move(*executable)});
    return found;
}

std::optional<std::string> processExecutable(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    auto args = readProcFile("/proc/" + std::to_string(pid) + "/cmdline");
    if (!args) return std::nullopt;
    std::string first = args->substr(0, args->find('\0'));
    if (first.empty()) return std::nullopt;
    return first;
}

std::optional<std::string> processCommandLine(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    auto args = readProcFile("/proc/" + std::to_string(pid) + "/cmdline");
    if (!args || args->empty() || args->front() == '\0') return std::nullopt;
    std::string line;
    for (std::size_t start = 0; start < args->size();) {
        auto end = std::min(args->find('\0', start), args->size());
        if (end > start) line += (line.empty() ? "" : " ") + args->substr(start, end - start);
        start = end + 1;
    }
    return line;
}

std::optional<ProcessStatus> processStatus(pid_t pid) {
    auto read = readProcFile("/proc/" + std::to_string(pid) + "/stat");
    if (!read) return std::nullopt;
    const std::string& stat = *read;
    // "pid (comm) S ppid ...": the state follows the last ')', as comm may hold any text.
    auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= stat.size())
        return std::nullopt;
    ProcessStatus status{};
    status.state = stat[close + 2];
    // Then the parent, the process group and the session.
    char* rest = nullptr;
    status.parent = static_cast<pid_t>(std::strtol(stat.c_str() + close + 3, &rest, 10));
    std::strtol(rest, &rest, 10);
    status.session = static_cast<pid_t>(std::strtol(rest, nullptr, 10));
    status.name = stat.substr(open + 1, close - open - 1);
    return status;
}

bool processGone(pid_t pid) {
    auto status = processStatus(pid);
    return !status || status->ended();
}

std::optional<uid_t> processOwner(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    auto status = readProcFile("/proc/" + std::to_string(pid) + "/status");
    if (!status) return std::nullopt;
    // "Uid:\t<real>\t<effective>\t<saved>\t<file system>"
    auto line = status->find("\nUid:");
    if (line == std::string::npos) return std::nullopt;
    std::istringstream fields(status->substr(line + 5));
    long long real = -1;
    if (!(fields >> real) || real < 0) return std::nullopt;
    return static_cast<uid_t>(real);
}

std::optional<std::string> processImage(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return std::nullopt;
    std::string image(target, static_cast<size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    if (image.size() > kDeleted.size() && image.ends_with(kDeleted)) image.resize(image.size() - kDeleted.size());
    return image;
}

}  // namespace platform
