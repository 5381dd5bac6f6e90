#include "platform/app/workspace.h"

#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"

namespace platform {

void openURL(const std::string& url, const OpenConfiguration& /*configuration*/,
             std::function<void(const std::string& error)> completion) {
    ChildSpec spec;
    spec.program = fixedPath("xdg_open");
    spec.arguments = {url};
    std::string error;
    auto started = startChild(spec, &error, [completion](const ChildResult& result) {
        if (completion) completion(result.succeeded() ? std::string() : result.describe());
    });
    if (!started && completion) completion("cannot start: " + error);
}

}  // namespace platform
