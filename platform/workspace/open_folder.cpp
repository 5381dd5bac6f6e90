/*
 * Checks that a path is absolute and names an existing directory, then starts the desktop's opener
 * on it; the returned text is empty on success and otherwise gives the reason.
 */
#include "platform/workspace/open_folder.h"

#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"

#include <filesystem>

namespace platform {

std::string openFolder(const std::string& path) {
    std::error_code ec;
    if (path.empty() || path.front() != '/' || !std::filesystem::is_directory(path, ec)) return "not a folder";
    ChildSpec spec;
    spec.program = fixedPath("xdg_open");
    spec.arguments = {path};
    std::string error;
    if (!startChild(spec, &error)) return error.empty() ? "cannot start " + spec.program : error;
    return {};
}

}  // namespace platform
