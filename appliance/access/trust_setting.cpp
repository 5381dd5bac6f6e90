/*
 * Keeps one CA file path for the process behind a mutex. An empty stored path counts as unset, and
 * caFile() then reads the environment anew.
 */
#include "appliance/access/trust_setting.h"

#include <cstdlib>
#include <mutex>

namespace fernlink {
namespace {

std::mutex gMutex;
std::string gCaFile;

}  // namespace

std::string caFile() {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!gCaFile.empty()) return gCaFile;
    }
    const char* env = std::getenv("CORVANE_CA_FILE");
    return env ? env : "";
}

void setCaFile(std::string path) {
    std::lock_guard<std::mutex> lock(gMutex);
    gCaFile = std::move(path);
}

}  // namespace fernlink
