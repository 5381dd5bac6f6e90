// The host's mount table as the mount code reads it: each line of the mount
// tool in the line form the mount code reads, and the mount path taken from it.
#include "fernlink/fernlink_curl.h"
#include "platform/volumes/mount_line.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream table(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(table, line);) {
        const std::string path = Fernlink_Curl::getMountPath(platform::platformMountLine(line));
        if (path.size() > 2 * line.size() + 64) __builtin_trap();
    }
    return 0;
}
