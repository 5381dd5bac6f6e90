// Lines of the host's mount tool, read by field.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// One volume of the mount table.
struct MountLine {
    // An SMB share's source names its user: "//DOM;jo@10.0.0.5/Media".
    std::string source;
    std::string path;
    std::string type;
    std::string options;
};

// The fields of LINE, read from the end that each of the two line forms
// fixes: the Linux tool's "SOURCE on PATH type TYPE (OPTIONS)" and the
// "SOURCE on PATH (TYPE, OPTIONS)" form. The options are what the last " ("
// opens and the closing ")" ends, the type a word without blanks; SOURCE and
// PATH part at the first " on /" (for a source "//HOST/SHARE", the first one
// after the share's "/": a share name holds no "/"), so names with " (" or
// " on " in them are read whole. The Linux tool names an SMB share's user
// (type cifs or smb3) only among the options ("username=jo,domain=DOM"); the
// source then gets it, as "//DOM;jo@host/share". Nothing for a line of
// neither form.
std::optional<MountLine> readMountLine(std::string_view line);

}  // namespace platform
