#include "appliance/access/registry_files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fernlink {
namespace {

std::atomic<std::uint64_t> gWrites{0};

}  // namespace

FileRead readSettingsFile(const std::string& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return {FileState::Missing, {}};
    if (ec || status.type() == fs::file_type::directory) return {FileState::Unreadable, {}};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {FileState::Unreadable, {}};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return {FileState::Unreadable, {}};
    auto value = nlohmann::json::parse(bytes.str(), nullptr, false);
    if (value.is_discarded()) return {FileState::Damaged, {}};
    return {FileState::Parsed, std::move(value)};
}

FileRead readRegistryFile(const std::string& path) {
    FileRead read = readSettingsFile(path);
    if (read.state == FileState::Parsed && !read.value.is_array()) return {FileState::Damaged, {}};
    return read;
}

bool writeSettingsFile(const std::string& path, const nlohmann::json& value) {
    const fs::path target(path);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        registryLog(kLogError, __LINE__, __PRETTY_FUNCTION__, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    const std::string text = value.dump(2) + "\n";
    bool ok = ::fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        registryLog(kLogError, __LINE__, __PRETTY_FUNCTION__, "cannot write " + path + ": " + std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    ++gWrites;
    return true;
}

std::uint64_t settingsFileWrites() { return gWrites.load(); }

bool keepDamagedFile(const std::string& path) {
    // Called under the file's RegistryLock, so no other writer picks the same name.
    for (int n = 1; n < 10000; ++n) {
        const std::string aside = path + ".damaged-" + std::to_string(n);
        std::error_code ec;
        if (fs::symlink_status(aside, ec).type() != fs::file_type::not_found) continue;
        if (::rename(path.c_str(), aside.c_str()) != 0) break;
        registryLog(kLogWarning, __LINE__, __PRETTY_FUNCTION__,
                    "unreadable registry file " + path + " kept as " + aside);
        return true;
    }
    registryLog(kLogError, __LINE__, __PRETTY_FUNCTION__,
                "cannot move the unreadable registry file " + path + " aside: " + std::strerror(errno));
    return false;
}

RegistryLock::RegistryLock(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    int rc;
    do rc = ::flock(fd_, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RegistryLock::~RegistryLock() {
    if (fd_ >= 0) ::close(fd_);
}

void registryLog(int, int, const char*, const std::string&) {}

std::string printedForLog(const nlohmann::json& value) { return value.dump(); }

}  // namespace fernlink
