#include "testing/bundle_copy.h"

namespace testing_support {

namespace fs = std::filesystem;

void copyBundle(const fs::path& from, const fs::path& to) {
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        fs::path target = to / it->path().lexically_relative(from);
        if (it->is_symlink()) {
            fs::copy_symlink(it->path(), target);
        } else if (it->is_directory()) {
            fs::create_directories(target);
        } else if ((it->status().permissions() & fs::perms::owner_exec) != fs::perms::none) {
            fs::create_symlink(it->path(), target);
        } else {
            fs::copy_file(it->path(), target);
        }
    }
}

}  // namespace testing_support
