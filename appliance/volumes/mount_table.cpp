// The host's mount table as the mount tool prints it.
#include "appliance/volumes/mount_record.h"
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
    return fernlink::splitAt(text, '\n');
}

std::string Fernlink_Curl::getMountPath(const std::string& line) {
    const std::vector<std::string> words = fernlink::splitAt(line, ' ');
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
