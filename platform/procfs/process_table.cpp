#include "platform/procfs/process_table.h"

#include "platform/procfs/proc_file.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace platform {
namespace {

bool allDigits(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    return true;
}

}  // namespace

std::optional<std::vector<ProcessInfo>> runningProcesses() {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
    if (!dir) return std::nullopt;
    std::vector<ProcessInfo> found;
    while (dirent* e = ::readdir(dir.get())) {
        if (!allDigits(e->d_name)) continue;
        pid_t pid = static_cast<pid_t>(std::stol(e->d_name));
        if (pid == 0) continue;
        auto args = readProcFile(std::string("/proc/") + e->d_name + "/cmdline");
        if (!args) continue;
        std::string first = args->substr(0, args->find('\0'));
        if (first.empty()) continue;
        found.push_back({pid, std::move(first)});
    }
    std::sort(found.begin(), found.end(),
              [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return found;
}

bool processGone(pid_t pid) {
    auto read = readProcFile("/proc/" + std::to_string(pid) + "/stat");
    if (!read) return true;
    const std::string& stat = *read;
    // "pid (comm) S ...": the state follows the last ')', as comm may hold any text.
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return true;
    char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

}  // namespace platform
