// The host's mount table as the mount tool prints it.
#include "fernlink/fernlink_curl.h"
#include "fernlink/ilog.h"
#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"


std::optional<std::vector<std::string>> Fernlink_Curl::getMountInfoByMountCmd() {
    platform::ChildSpec spec;
    spec.program = platform::fixedPath("mount");
    const platform::ChildResult run = platform::runChild(spec);
    const std::string& text = run.standardOutput;
    iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, "getMountInfoByMountCmd(), result: %@", text);
    if (text.empty()) return std::nullopt;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

std::string Fernlink_Curl::getMountPath(const std::string& line) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t end; (end = line.find(' ', start)) != std::string::npos; start = end + 1)
        words.push_back(line.substr(start, end - start));
    words.push_back(line.substr(start));
    std::string path;
    bool afterOn = false, first = true;
    for (const std::string& word : words) {
        if (!afterOn) {
            if (word.rfind("(", 0) == 0) return "";
            afterOn = word == "on";
            continue;
        }
        if (word.rfind("(", 0) == 0) break;
        path += (first ? "" : " ") + word;
        first = false;
    }
    return path;
}
