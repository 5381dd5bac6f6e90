// Disk arbitration: hearing of disks as they show up, and claiming them so
// that nothing else (the desktop's dialog for a new disk) takes them first.
//
// On Linux the disks are the logical units with a host name that the device
// registry's targets bring (platform/devices); a claim is kept here, for the
// time the claimer holds it.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace platform {

class DiskArbitration {
public:
    using PeekCallback = std::function<void(const std::string& disk)>;

    // Runs a session on the calling thread until stopRunning(): PEEK is
    // called for every disk that shows up meanwhile, one at a time.
    void run(const PeekCallback& peek);
    // Ends the session that runs; nothing when none runs.
    void stopRunning();
    bool running();
    // Blocks until a session runs.
    void waitRunning();

    // Claims DISK; false when it is claimed already.
    bool claim(const std::string& disk);
    void unclaim(const std::string& disk);
    bool isClaimed(const std::string& disk);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false;
    bool stopping_ = false;
    std::set<std::string> claimed_;
};

// The process-wide disk arbitration.
DiskArbitration& diskArbitration();

}  // namespace platform
