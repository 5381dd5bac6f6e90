#include "platform/procfs/process_table.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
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
        std::ifstream in(std::string("/proc/") + e->d_name + "/cmdline", std::ios::binary);
        if (!in) continue;
        std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string first = args.substr(0, args.find('\0'));
        if (first.empty()) continue;
        found.push_back({pid, std::move(first)});
    }
    std::sort(found.begin(), found.end(),
              [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return found;
}

bool processGone(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    if (!in) return true;
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (comm) S ...": the state follows the last ')', as comm may hold any text.
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return true;
    char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

}  // namespace platform
