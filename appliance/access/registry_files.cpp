#include "appliance/access/registry_files.h"

#include "fernlink/ilog.h"
#include "platform/files/json_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fernlink {
namespace {

constexpr unsigned kOwnerOnly = 0600;

std::atomic<std::uint64_t> gWrites{0};

// What PATH holds when its JSON could not be had. A symbolic link (also one
// that leads nowhere) is never followed: it counts as unreadable and is kept
// aside like a damaged file.
FileState stateWithoutContent(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? FileState::Missing : FileState::Unreadable;
    if (!S_ISREG(st.st_mode)) return FileState::Unreadable;
    if (st.st_size == 0) return FileState::Missing;
    return ::access(path.c_str(), R_OK) == 0 ? FileState::Damaged : FileState::Unreadable;
}

FileRead asRegistry(FileRead read) {
    if (read.state == FileState::Parsed && !read.value.is_array()) return {FileState::Damaged, {}};
    return read;
}

void makeFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
}

// Keeps PATH under the first free name "PATH.damaged-N". Under the file's
// lock a second name is made, so PATH goes on naming the file whose lock is
// held until the new file replaces it; a file that could not be locked (or a
// folder, which takes no second name) is moved.
enum class Aside { SecondName, Move };

bool keepAside(const std::string& path, Aside how) {
    for (int n = 1; n < 10000; ++n) {
        const std::string aside = path + ".damaged-" + std::to_string(n);
        std::error_code ec;
        if (fs::symlink_status(aside, ec).type() != fs::file_type::not_found) continue;
        const bool kept = (how == Aside::SecondName && ::link(path.c_str(), aside.c_str()) == 0) ||
                          ::rename(path.c_str(), aside.c_str()) == 0;
        if (!kept) break;
        iLog_tell(2, __FILE__, __LINE__, ILOG_FUNCTION, "unreadable registry file %@ kept as %@", path, aside);
        return true;
    }
    iLog_tell(3, __FILE__, __LINE__, ILOG_FUNCTION, "cannot keep the unreadable registry file %@ aside: %s; nothing written",
              path, std::strerror(errno));
    return false;
}

}  // namespace

FileRead readSettingsFile(const std::string& path) {
    if (FileState state = stateWithoutContent(path); state != FileState::Damaged) return {state, {}};
    if (auto value = platform::readJsonFile(path, nullptr, platform::Links::Refuse))
        return {FileState::Parsed, std::move(*value)};
    return {stateWithoutContent(path), {}};
}

FileRead readRegistryFile(const std::string& path) { return asRegistry(readSettingsFile(path)); }

bool writeSettingsFile(const std::string& path, const nlohmann::json& value) {
    makeFolder(path);
    std::string error;
    if (!platform::writeJsonFile(path, value, &error, kOwnerOnly, platform::Links::Refuse)) {
        iLog_tell(3, __FILE__, __LINE__, ILOG_FUNCTION, "cannot write %@", error);
        return false;
    }
    ++gWrites;
    return true;
}

bool updateRegistryFile(const std::string& path,
                        const std::function<const nlohmann::json*(FileRead&)>& change,
                        platform::KnownFile* known) {
    makeFolder(path);
    bool written = false;
    auto update = [&](nlohmann::json& content, bool unchanged) -> const nlohmann::json* {
        FileRead read = unchanged           ? FileRead{FileState::Unchanged, {}}
                        : content.is_null() ? FileRead{stateWithoutContent(path), {}}
                                            : asRegistry({FileState::Parsed, std::move(content)});
        const nlohmann::json* next = change(read);
        if (!next) return nullptr;
        if ((read.state == FileState::Damaged || read.state == FileState::Unreadable) && !keepAside(path, Aside::SecondName))
            return nullptr;
        written = true;
        return next;
    };
    platform::KnownFile none;
    platform::KnownFile& file = known ? *known : none;
    std::string error;
    bool ok = platform::updateKnownJsonFile(path, update, file, &error, kOwnerOnly, platform::Links::Refuse);
    FileRead unreadable{FileState::Unreadable, {}};
    if (!ok && !written && stateWithoutContent(path) == FileState::Unreadable && change(unreadable) != nullptr) {
        // A file that cannot even be opened to be locked (or a link): keep it aside, then update anew.
        ok = keepAside(path, Aside::Move) &&
             platform::updateKnownJsonFile(path, update, file, &error, kOwnerOnly, platform::Links::Refuse);
    }
    if (!ok) {
        iLog_tell(3, __FILE__, __LINE__, ILOG_FUNCTION, "cannot update %@", error);
        return false;
    }
    if (written) ++gWrites;
    return written;
}

std::uint64_t settingsFileWrites() { return gWrites.load(); }

}  // namespace fernlink
