#include "platform/volumes/mount_line.h"

#include <string_view>

namespace platform {
namespace {

// The value of KEY= among the comma-separated OPTIONS, or "".
std::string optionValue(std::string_view options, std::string_view key) {
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        const std::string_view option = options.substr(0, comma);
        if (option.size() > key.size() && option.substr(0, key.size()) == key && option[key.size()] == '=')
            return std::string(option.substr(key.size() + 1));
        if (comma == std::string_view::npos) break;
        options.remove_prefix(comma + 1);
    }
    return "";
}

}  // namespace

std::string platformMountLine(const std::string& line) {
    const std::size_t on = line.find(" on ");
    const std::size_t open = line.rfind(" (");
    if (on == std::string::npos || open == std::string::npos || open < on || line.back() != ')') return line;
    const std::size_t type = line.rfind(" type ", open);
    if (type == std::string::npos || type < on + 4) return line;
    const std::string fsType = line.substr(type + 6, open - type - 6);
    if (fsType.empty() || fsType.find(' ') != std::string::npos) return line;
    std::string source = line.substr(0, on);
    const std::string path = line.substr(on + 4, type - on - 4);
    const std::string options = line.substr(open + 2, line.size() - open - 3);
    const bool smb = fsType == "cifs" || fsType == "smb3";
    if (smb && source.rfind("//", 0) == 0 && source.find('@') == std::string::npos) {
        const std::string user = optionValue(options, "username");
        const std::string domain = optionValue(options, "domain");
        if (!user.empty()) source = "//" + (domain.empty() ? "" : domain + ";") + user + "@" + source.substr(2);
    }
    return source + " on " + path + " (" + fsType + (options.empty() ? "" : ", " + options) + ")";
}

}  // namespace platform
