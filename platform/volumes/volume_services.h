// The host's network volumes: a synchronous network mount, a disk unmount
// whose answer comes on another thread, and the desktop's unmount-and-eject.
//
// One object serves the process (volumeServices()); tests put a simulated
// one in its place with setVolumeServices(). The Linux services mount SMB
// shares with the mount.cifs tool (fixed path "mount_cifs"), handing the
// credentials over in an owner-only file, never on the argument list, and
// unmount with the umount tool (fixed path "umount").
//
//   platform::NetMountRequest request;
//   request.url = "smb://10.0.0.5/Media%20Files";
//   request.mountDirectory = platform::fixedPath("volumes");
//   request.user = "jo";
//   request.password = password;
//   platform::NetMountResult result = platform::volumeServices()->mountURLSync(request);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct NetMountRequest {
    std::string url;             // "smb://host/share", the share percent-encoded
    std::string mountDirectory;  // the share gets a directory of its own below it
    std::string user;            // "DOMAIN\user" or "\user" for a domain account
    std::string password;
    bool softMount = true;
    bool noUserInterface = true;
};

struct NetMountResult {
    int status = 0;                       // 0, or an error status (17: mounted already, 80: refused login)
    std::vector<std::string> mountPaths;  // where the share was mounted, on success
};

// The answer of a disk unmount: done, or refused by a dissenter.
enum class UnmountAnswer { Done, Refused };
using UnmountCallback = std::function<void(UnmountAnswer)>;

struct EjectResult {
    bool reachable = true;  // false: nothing is at the path (nothing was tried)
    bool refused = false;
    std::string error;  // the refusal's description
};

class VolumeServices {
public:
    virtual ~VolumeServices() = default;

    // Mounts REQUEST's share and blocks until the mount has ended.
    virtual NetMountResult mountURLSync(const NetMountRequest& request) = 0;

    // Asks the disk of the volume mounted at VOLUMEPATH to unmount and
    // returns at once; false when no volume is mounted there (nothing is
    // asked). DONE runs at most once, on another thread, perhaps late or
    // never: it must own whatever it writes.
    virtual bool unmountDisk(const std::string& volumePath, UnmountCallback done) = 0;

    // Unmounts and ejects the device at PATH and waits for the outcome.
    virtual EjectResult unmountAndEject(const std::string& path) = 0;
};

// The process's services: the Linux ones unless setVolumeServices() put
// others in their place. A caller holds the pointer for as long as it uses
// them, so a swap meanwhile does not free them under it.
std::shared_ptr<VolumeServices> volumeServices();
// SERVICES in place of the current ones (null: the Linux ones again).
void setVolumeServices(std::shared_ptr<VolumeServices> services);

// The description of STATUS as an error of the OSStatus domain.
std::string osStatusDescription(int status);

}  // namespace platform
