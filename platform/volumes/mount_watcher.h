// The workspace's unmount notice on Linux: a watcher of the kernel's mount
// table (the fixed path "mountinfo", /proc/self/mountinfo) that tells which
// mount points went away since it last looked.
//
//   platform::MountWatcher watcher;      // takes the table as it is now
//   for (const std::string& path : watcher.unmountedPaths()) ...  // at each poll
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The mount points of a mountinfo text (its fifth field, with the kernel's
// octal escapes "\040" and so on decoded). Lines of another form are skipped.
std::set<std::string> mountPointsOfMountInfo(std::string_view text);

class MountWatcher {
public:
    MountWatcher();
    // The mount points that the table held at the last look and holds no
    // more, in path order. A table that cannot be read changes nothing.
    std::vector<std::string> unmountedPaths();

private:
    std::set<std::string> known_;
    bool read_ = false;
};

}  // namespace platform
