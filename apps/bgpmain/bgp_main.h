// The job runner of the background job host: polls the job file every three
// seconds and starts the disk-format or package-update tool once for each new
// job queued in state "WAIT".
//
// The job file (utility/command/BGPLog.json below the group folder) is an
// array of job entries written by other programs; the job host only reads
// it, apart from emptying it once at its start.
//
// One job host runs the jobs of a group folder: it holds an exclusive lock
// on ".corvaneutil_bgpmain.lock" in that folder for as long as it runs. A
// second one (or one told to stand down) leaves the job file and the log as
// they are, runs no job and says why in the system log.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class BGPMain {
public:
    // Becomes the process-wide instance. With NOT_RUNNING_BECAUSE empty and
    // the group folder's job host lock taken, calls cleanLog, setPath and
    // initTmpLogFile; otherwise stands down (standingDown()) and logs why.
    explicit BGPMain(const std::string& notRunningBecause = {});
    ~BGPMain();
    BGPMain(const BGPMain&) = delete;
    BGPMain& operator=(const BGPMain&) = delete;

    // The process-wide instance, made when there is none.
    static BGPMain& sharedInstance();

    // Sets the group folder, job file and online update paths, and deletes
    // the job host's old log files.
    void cleanLog();
    // Sets the same paths, then the two tool paths from utility/config/setting.json.
    void setPath();
    // The tool below the "AppPath" of GROUP's utility/config/setting.json, or
    // nothing when the file or the key is missing.
    std::optional<std::string> getPkgUpdatePath(const std::string& group);
    std::optional<std::string> getFormatToolPath(const std::string& group);
    // Empties the job file (when its folder exists).
    void initTmpLogFile();
    // The parsed job file (a zero-byte file holds an empty list), or nothing
    // when it cannot be read or parsed, with the reason in *ERROR.
    std::optional<nlohmann::json> readJSONFile(std::string* error = nullptr);

    // True when another job host runs this group's jobs (or this one was
    // told to stand down): nothing is polled or started.
    bool standingDown() const { return standingDown_; }

    // Asks SCHEDULE to call checkBGP every three seconds, the first time three
    // seconds from now; a host that stands down schedules nothing.
    using RepeatingSchedule = std::function<void(std::chrono::milliseconds interval, std::function<void()> tick)>;
    void run(const RepeatingSchedule& schedule);
    static constexpr std::chrono::milliseconds kPollInterval{3000};

    // One poll of the job file.
    void checkBGP();
    // Start one tool for the job LOG_ID without waiting for it.
    void execFormatDisk(const std::string& logId);
    void execPkgUpdater(const std::string& logId);
    // From now on no poll starts a job.
    void stopBGPMain() { _bStop = true; }
    bool bStop() const { return _bStop; }

    const std::string& BGPPath() const { return bgpPath_; }
    void setBGPPath(std::string v) { bgpPath_ = std::move(v); }
    const std::optional<nlohmann::json>& previousBGPArray() const { return previous_; }
    void setPreviousBGPArray(std::optional<nlohmann::json> v) { previous_ = std::move(v); }
    const std::optional<nlohmann::json>& currentBGPArray() const { return current_; }
    void setCurrentBGPArray(std::optional<nlohmann::json> v) { current_ = std::move(v); }
    const std::optional<std::string>& PkgUpdaterPath() const { return pkgUpdaterPath_; }
    void setPkgUpdaterPath(std::optional<std::string> v) { pkgUpdaterPath_ = std::move(v); }
    const std::optional<std::string>& FormatToolPath() const { return formatToolPath_; }
    void setFormatToolPath(std::optional<std::string> v) { formatToolPath_ = std::move(v); }
    const std::string& GroupContainerPath() const { return groupContainerPath_; }
    void setGroupContainerPath(std::string v) { groupContainerPath_ = std::move(v); }
    const std::string& OnlineUpdatePath() const { return onlineUpdatePath_; }
    void setOnlineUpdatePath(std::string v) { onlineUpdatePath_ = std::move(v); }

private:
    void setGroupPaths();
    // Takes the group folder's job host lock; false when another process
    // holds it.
    bool takeHostLock();
    void standDown(const std::string& why);

    bool _bStop = false;
    bool standingDown_ = false;
    int hostLock_ = -1;
    std::string bgpPath_;
    std::optional<nlohmann::json> previous_;
    std::optional<nlohmann::json> current_;
    std::optional<std::string> pkgUpdaterPath_;
    std::optional<std::string> formatToolPath_;
    std::string groupContainerPath_;
    std::string onlineUpdatePath_;
};
