#include "platform/workspace/file_panel.h"

#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"

namespace platform {

std::optional<std::string> chooseFolder() {
    ChildSpec spec;
    spec.program = fixedPath("file_panel");
    spec.arguments = {"--file-selection", "--directory"};
    // No time limit: the panel waits for the user as long as the user takes.
    ChildResult result = runChild(spec);
    if (!result.succeeded()) return std::nullopt;
    std::string path = result.standardOutput;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (path.empty() || path.front() != '/' || path.find('\n') != std::string::npos) return std::nullopt;
    return path;
}

}  // namespace platform
