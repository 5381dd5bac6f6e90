// A simulated host volume table behind the volume services, for tests.
//
// The table lives in a JSON file, so the mount tool double
// (testing/programs/mount_double.cpp, run as the fixed path "mount") prints
// it in the mount tool's line form to any process:
//
//   //jo@10.0.0.5/Media Files on /tmp/x/Volumes/Media Files (smbfs, nodev, nosuid, mounted by jo)
//
// A network mount adds a row (and the share's directory below the request's
// mount directory, "NAME", else "NAME-1", ...); an unmount removes both. The
// outcomes are scripted: a mount status per share, and per mount path how a
// disk unmount answers: at once on another thread, refused, never, or late
// (held until deliverLateAnswers()).
//
//   testing_support::SimulatedVolumes volumes(dir.file("table.json"), mountDoublePath);
//   volumes.install();  // the process's volume services, and "mount" the double
#pragma once

#include "platform/volumes/volume_services.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class SimulatedVolumes final : public platform::VolumeServices,
                               public std::enable_shared_from_this<SimulatedVolumes> {
public:
    // The variable that tells the mount tool double where the table is.
    static constexpr const char* kTableVariable = "CORVANE_SIM_VOLUME_TABLE";

    enum class Unmount { Answers, Refuses, NeverAnswers, AnswersLate };

    struct Row {
        std::string source;  // "//jo@10.0.0.5/Media", or a system volume's device
        std::string path;
        std::string type;     // "smbfs", "apfs", ...
        std::string options;  // what follows the type inside the parentheses
    };

    // A table at TABLEFILE holding the two system volumes ("/" and an
    // automounted home); MOUNTTOOL is the path of the mount tool double.
    SimulatedVolumes(std::string tableFile, std::string mountTool);
    ~SimulatedVolumes() override;

    // Makes this the process's volume services, points the fixed path
    // "mount" at the double and sets kTableVariable; uninstall() undoes it.
    static std::shared_ptr<SimulatedVolumes> install(std::string tableFile, std::string mountTool);
    void uninstall();

    // The next mount of SHARE (decoded name) ends with STATUS and mounts nothing.
    void scriptMountStatus(const std::string& share, int status);
    // How disk unmounts and ejects at PATH answer from now on (default Answers).
    void scriptUnmount(const std::string& path, Unmount how);
    // Delivers the held late answers on another thread and waits for them.
    void deliverLateAnswers();
    // An unmount from outside (the desktop's eject): the row and its directory go.
    bool unmountFromOutside(const std::string& path);
    // Mounts a row as another program would.
    void addRow(const Row& row);

    std::vector<Row> rows();
    std::vector<platform::NetMountRequest> mountRequests();
    std::vector<std::string> unmountRequests();  // disk unmounts and ejects, in order

    platform::NetMountResult mountURLSync(const platform::NetMountRequest& request) override;
    bool unmountDisk(const std::string& volumePath, platform::UnmountCallback done) override;
    platform::EjectResult unmountAndEject(const std::string& path) override;

private:
    std::vector<Row> load();
    void store(const std::vector<Row>& rows);
    bool removeRow(const std::string& path);
    Unmount behaviourOf(const std::string& path);

    std::mutex mutex_;
    std::string tableFile_;
    std::string mountTool_;
    std::map<std::string, std::vector<int>> mountStatuses_;
    std::map<std::string, Unmount> unmountBehaviour_;
    std::vector<std::pair<std::string, platform::UnmountCallback>> late_;
    std::vector<platform::NetMountRequest> mountRequests_;
    std::vector<std::string> unmountRequests_;
    std::vector<std::thread> answerThreads_;
};

}  // namespace testing_support
