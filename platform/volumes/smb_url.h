// The parts of an SMB share URL, "smb://host/share" with the share
// percent-encoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct SmbShare {
    std::string host;   // "10.0.0.5"
    std::string share;  // decoded: "Media Files#1"
};

// The host and share of URL; nothing unless it is "smb://HOST/SHARE" with a
// non-empty host and share (neither may hold a NUL, a line break or another
// control character; a share may not hold "/").
std::optional<SmbShare> parseSmbUrl(std::string_view url);

// The last component of PATH ("/Volumes/Media" gives "Media"; trailing "/"
// ignored; "" for "/" or "").
std::string lastPathComponent(std::string_view path);

}  // namespace platform
