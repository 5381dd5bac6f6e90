// The Linux volume services: mount.cifs for SMB shares, umount for unmounts.
#include "platform/volumes/volume_services.h"

#include "platform/files/fd_io.h"
#include "platform/files/unique_fd.h"
#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"
#include "platform/volumes/smb_url.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Reported when the mount tool's output holds "Permission denied", whatever its exit status was,
// so a caller can tell a refused login from other failures.
constexpr int kAuthenticationRefused = 80;

// A mount point: a directory on another device than its parent.
bool isMountPoint(const std::string& path) {
    struct stat self {}, parent {};
    if (::stat(path.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return false;
    if (::stat((fs::path(path) / "..").c_str(), &parent) != 0) return false;
    // The parent of "/" is "/" itself, so device and inode both match there; the second test lets
    // the root count as a mount point. An ordinary subdirectory shares its parent's device but has
    // another inode, and fails both tests.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

// The first of DIR/NAME, DIR/NAME-1, ... that does not exist yet.
std::string freeMountPath(const std::string& dir, const std::string& name) {
    std::string path = (fs::path(dir) / name).string();
    // With "Media" and "Media-1" taken, the result is "Media-2". The search gives up at suffix
    // 999: if that exists too, its path is returned anyway, and create_directory in mountURLSync
    // then turns it down.
    for (int n = 1; fs::exists(path) && n < 1000; ++n) path = (fs::path(dir) / (name + "-" + std::to_string(n))).string();
    return path;
}

// An owner-only folder holding an owner-only credentials file, removed with
// the object.
class CredentialsFile {
public:
    // path_ is set last, once the whole text is written, so an empty path() stands for a failure
    // at any step. folder_ is set as soon as the folder exists, so the destructor also clears up
    // after a constructor that gave up halfway.
    CredentialsFile(const std::string& user, const std::string& password) {
        std::string folder = (fs::temp_directory_path() / "corvane-cifs-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) return;
        folder_ = folder;
        const std::string file = folder_ + "/credentials";
        UniqueFd fd(openResumed(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) return;
        // "DOMAIN\user" (or "\user") names a domain account.
        std::string name = user, domain;
        // "CORP\jo" gives the domain "CORP" and the name "jo"; "\jo" gives an empty domain, for
        // which no domain line is written. Only the first backslash splits.
        if (const std::size_t cut = user.find('\\'); cut != std::string::npos) {
            domain = user.substr(0, cut);
            name = user.substr(cut + 1);
        }
        // The file holds one "key=value" a line: a line break or NUL in a
        // value cannot be handed over, so nothing is written.
        for (const std::string* value : std::array<const std::string*, 3>{&name, &domain, &password})
            if (value->find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return;
        std::string text = "username=" + name + "\npassword=" + password + "\n";
        if (!domain.empty()) text += "domain=" + domain + "\n";
        if (writeAll(fd.get(), text)) path_ = file;
    }
    ~CredentialsFile() {
        if (!folder_.empty()) {
            std::error_code ignored;
            fs::remove_all(folder_, ignored);
        }
    }
    CredentialsFile(const CredentialsFile&) = delete;
    CredentialsFile& operator=(const CredentialsFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

ChildResult runUmount(const std::string& path) {
    ChildSpec spec;
    spec.program = fixedPath("umount");
    spec.arguments = {path};
    return runChild(spec);
}

class LinuxVolumeServices final : public VolumeServices {
public:
    NetMountResult mountURLSync(const NetMountRequest& request) override {
        NetMountResult result;
        const std::optional<SmbShare> share = parseSmbUrl(request.url);
        if (!share) {
            result.status = EINVAL;
            return result;
        }
        const std::string mountPath = freeMountPath(request.mountDirectory, share->share);
        std::error_code ignored;
        // create_directory also returns false when the path exists already, so a folder that
        // appeared after freeMountPath looked ends the request here.
        if (!fs::create_directory(mountPath, ignored)) {
            result.status = EACCES;
            return result;
        }
        // Must live until runChild has returned: the tool is given only the file's path, and the
        // destructor deletes the file.
        const CredentialsFile credentials(request.user, request.password);
        if (credentials.path().empty()) {
            fs::remove(mountPath, ignored);
            result.status = EIO;
            return result;
        }
        ChildSpec spec;
        spec.program = fixedPath("mount_cifs");
        std::string options = "credentials=" + credentials.path();
        if (request.softMount) options += ",soft";
        spec.arguments = {"//" + share->host + "/" + share->share, mountPath, "-o", options};
        const ChildResult run = runChild(spec);
        if (run.succeeded()) {
            result.mountPaths.push_back(mountPath);
            return result;
        }
        // The directory was made for this mount alone, so a failed mount takes it away again;
        // otherwise the next attempt would move on to a "-1" name.
        fs::remove(mountPath, ignored);
        const std::string said = run.standardOutput + run.standardError;
        // The text is tested before the exit status. Exit status 32 with other output gives 32; a
        // tool that did not start, or left no positive exit status, gives EIO, so a failed run
        // does not read as 0.
        result.status = said.find("Permission denied") != std::string::npos ? kAuthenticationRefused
                        : run.started && run.exitStatus > 0 ? run.exitStatus
                                                            : EIO;
        return result;
    }

    bool unmountDisk(const std::string& volumePath, UnmountCallback done) override {
        if (!isMountPoint(volumePath)) return false;
        // The thread holds its own copies of the path and the callback and does not use this
        // object, so it can outlast both the caller and a swap of the services.
        std::thread([volumePath, done = std::move(done)] {
            const bool unmounted = runUmount(volumePath).succeeded();
            if (done) done(unmounted ? UnmountAnswer::Done : UnmountAnswer::Refused);
        }).detach();
        return true;
    }

    EjectResult unmountAndEject(const std::string& path) override {
        EjectResult result;
        if (!fs::exists(path)) {
            result.reachable = false;
            return result;
        }
        const ChildResult run = runUmount(path);
        if (!run.succeeded()) {
            result.refused = true;
            result.error = run.standardError.empty() ? run.describe() : run.standardError;
        }
        return result;
    }
};

std::mutex gMutex;
// Hands out the slot itself, so callers can assign to it; gMutex must be held for as long as the
// reference is used.
std::shared_ptr<VolumeServices>& installed() {
    static std::shared_ptr<VolumeServices> services;
    return services;
}

}  // namespace

std::shared_ptr<VolumeServices> volumeServices() {
    std::lock_guard<std::mutex> lock(gMutex);
    // The Linux services are built on first use, and again on the first call after
    // setVolumeServices was given null.
    if (!installed()) installed() = std::make_shared<LinuxVolumeServices>();
    return installed();
}

void setVolumeServices(std::shared_ptr<VolumeServices> services) {
    std::lock_guard<std::mutex> lock(gMutex);
    installed() = std::move(services);
}

std::string osStatusDescription(int status) {
    return "The operation couldn\xE2\x80\x99t be completed. (OSStatus error " + std::to_string(status) + ".)";
}

}  // namespace platform
