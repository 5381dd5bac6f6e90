#include "platform/procfs/proc_file.h"

#include "platform/files/fd_io.h"

namespace platform {

std::optional<std::string> readProcFile(const std::string& path) { return readWholeFile(path); }

}  // namespace platform
