// Lines of the host's mount tool in the line form the mount code reads.
#pragma once

#include <string>

namespace platform {

// LINE in the form "SOURCE on PATH (TYPE, OPTIONS)". The Linux tool prints
// "SOURCE on PATH type TYPE (OPTIONS)" and names an SMB share's user only
// among the options ("username=jo,domain=DOM"); such a line gets the type
// inside the parentheses and the user in the source, as "//DOM;jo@host/share".
// A line of any other form comes back as it is.
std::string platformMountLine(const std::string& line);

}  // namespace platform
