// Reading the kernel's /proc files whole.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The whole of a /proc file; nothing when it cannot be read, which includes
// a process that ends while its file is being read.
std::optional<std::string> readProcFile(const std::string& path);

}  // namespace platform
