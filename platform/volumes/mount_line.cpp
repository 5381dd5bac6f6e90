/*
 * Splits one line of mount output into source, path, type and options by working inward from its
 * end. The bracketed tail comes off first, then the type, found before the bracket or as the first
 * item inside it, and what is left is parted into source and path. For SMB types the user is then
 * copied from the options into the source, so that both line forms give the same kind of source.
 */
#include "platform/volumes/mount_line.h"

namespace platform {
namespace {

// The value of KEY= among the comma-separated OPTIONS, or "".
std::string optionValue(std::string_view options, std::string_view key) {
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        const std::string_view option = options.substr(0, comma);
        // The "=" has to follow directly, so the key "user" does not match "username=jo". The size
        // check comes first and keeps the index in range.
        if (option.size() > key.size() && option.substr(0, key.size()) == key && option[key.size()] == '=')
            return std::string(option.substr(key.size() + 1));
        if (comma == std::string_view::npos) break;
        options.remove_prefix(comma + 1);
    }
    return "";
}

bool isWord(std::string_view text) { return !text.empty() && text.find(' ') == std::string_view::npos; }

}  // namespace

std::optional<MountLine> readMountLine(std::string_view line) {
    const std::size_t open = line.rfind(" (");
    // line.back() is reached only when " (" was found, so the line is not empty there.
    if (open == std::string_view::npos || line.back() != ')') return std::nullopt;
    std::string_view head = line.substr(0, open);
    // The 3 takes off " (" and the closing ")".
    const std::string_view inside = line.substr(open + 2, line.size() - open - 3);
    MountLine fields;
    // The word check keeps a " type " inside a name from being taken for the field when more than
    // one word follows it.
    if (const std::size_t type = head.rfind(" type "); type != std::string_view::npos && isWord(head.substr(type + 6))) {
        fields.type = head.substr(type + 6);
        fields.options = inside;
        head = head.substr(0, type);
    } else {
        const std::size_t comma = inside.find(',');
        fields.type = inside.substr(0, comma);
        if (comma != std::string_view::npos) {
            const std::string_view rest = inside.substr(comma + 1);
            // Drops the one blank after the comma: "smbfs, nodev" gives the options "nodev".
            fields.options = rest.substr(rest.empty() || rest[0] != ' ' ? 0 : 1);
        }
        if (!isWord(fields.type)) return std::nullopt;
    }
    const std::size_t shareSlash = head.rfind("//", 0) == 0 ? head.find('/', 2) : std::string_view::npos;
    const std::size_t on = head.find(" on /", shareSlash == std::string_view::npos ? 0 : shareSlash);
    if (on == std::string_view::npos || on == 0) return std::nullopt;
    fields.source = head.substr(0, on);
    // Skips " on " but keeps the "/" that was matched with it, so the path stays absolute.
    fields.path = head.substr(on + 4);
    const bool smb = fields.type == "cifs" || fields.type == "smb3";
    if (smb && fields.source.rfind("//", 0) == 0 && fields.source.find('@') == std::string::npos) {
        const std::string user = optionValue(fields.options, "username");
        const std::string domain = optionValue(fields.options, "domain");
        if (!user.empty())
            fields.source = "//" + (domain.empty() ? "" : domain + ";") + user + "@" + fields.source.substr(2);
    }
    return fields;
}

}  // namespace platform
