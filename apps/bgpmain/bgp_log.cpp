#include "apps/bgpmain/bgp_log.h"

#include <filesystem>
#include <fstream>

namespace bgpmain {

void startLog(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::path(path).parent_path(), ec)) return;
    if (!std::ofstream(path, std::ios::binary | std::ios::trunc)) return;
    setLogPath(path.c_str());
}

}  // namespace bgpmain
