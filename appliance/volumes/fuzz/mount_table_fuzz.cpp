// The host's mount table as the mount code reads it: each line of the mount
// tool read by field, and the mount path the exported getMountPath takes
// from it.
#include "fernlink/fernlink_curl.h"
#include "platform/volumes/mount_line.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream table(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(table, line);) {
        if (auto fields = platform::readMountLine(line)) {
            // The path is read from the line itself.
            if (line.find(fields->path) == std::string::npos) __builtin_trap();
        }
        const std::string path = Fernlink_Curl::getMountPath(line);
        if (path.size() > line.size()) __builtin_trap();
    }
    return 0;
}
