#include "apps/bgpmain/bgp_log.h"

#include <cstdarg>
#include <filesystem>
#include <fstream>

namespace bgpmain {

void logLine(int, const char*, int, const char*, const char*, ...) {}

void startLog(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::path(path).parent_path(), ec)) return;
    std::ofstream create(path, std::ios::binary | std::ios::trunc);
}

}  // namespace bgpmain
