// The text of a failed system call, for error messages.
#pragma once

#include <cerrno>
#include <string>
#include <string_view>

namespace platform {

// "WHAT: <description of ERR>", ERR being errno unless given.
std::string errnoText(std::string_view what, int err = errno);

}  // namespace platform
