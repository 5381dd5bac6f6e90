// Whole reads and writes on an open file descriptor, resumed after signals.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Appends what FD holds from its current offset to its end to OUT. False on a
// read error, with errno saying which.
bool readToEnd(int fd, std::string& out);

// Writes all of TEXT to FD. False on a write error, with errno saying which.
bool writeAll(int fd, std::string_view text);

}  // namespace platform
