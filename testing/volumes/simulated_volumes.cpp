/*
 * Plays the host's volume services for tests, with a JSON file as the mount table. Each change
 * reads the whole table, edits the rows in memory and writes it back, so one mutex covers that
 * sequence as well as the scripted outcomes and the recorded requests. Mounts and ejects answer in
 * their return value, while a disk unmount answers through a callback that runs on another thread
 * or is held back. Callbacks run without the mutex, so they can call back into this object.
 */
#include "testing/volumes/simulated_volumes.h"

#include "platform/files/json_file.h"
#include "platform/fixed_paths.h"
#include "platform/volumes/smb_url.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kAlreadyMounted = 17;  // EEXIST, as the network mount reports it

std::string freeMountPath(const std::string& dir, const std::string& name, const std::vector<SimulatedVolumes::Row>& rows) {
    // Both checks are needed: a row put in by addRow has no directory made for it, and a directory
    // can exist without a row. With "Media" and "Media-1" taken, the result is "Media-2".
    auto taken = [&](const std::string& path) {
        if (fs::exists(path)) return true;
        for (const auto& row : rows)
            if (row.path == path) return true;
        return false;
    };
    std::string path = (fs::path(dir) / name).string();
    for (int n = 1; taken(path); ++n) path = (fs::path(dir) / (name + "-" + std::to_string(n))).string();
    return path;
}

}  // namespace

SimulatedVolumes::SimulatedVolumes(std::string tableFile, std::string mountTool)
    : tableFile_(std::move(tableFile)), mountTool_(std::move(mountTool)) {
    // Replaces whatever an earlier run left in the table file. No lock is needed, as no other
    // thread can know the object yet.
    store({{"/dev/disk1s1", "/", "apfs", "local, journaled"},
           {"map auto_home", "/System/Volumes/Data/home", "autofs", "automounted, nobrowse"}});
}

SimulatedVolumes::~SimulatedVolumes() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Takes the threads out under the lock but joins them after it is released. An answer
        // thread may still be waiting for the mutex to remove its row, and joining it with the
        // mutex held would deadlock. The join also keeps the object alive for as long as those
        // threads use it.
        threads.swap(answerThreads_);
    }
    for (auto& t : threads) t.join();
}

std::shared_ptr<SimulatedVolumes> SimulatedVolumes::install(std::string tableFile, std::string mountTool) {
    auto volumes = std::make_shared<SimulatedVolumes>(std::move(tableFile), std::move(mountTool));
    platform::setVolumeServices(volumes);
    platform::setFixedPath("mount", volumes->mountTool_);
    ::setenv(kTableVariable, volumes->tableFile_.c_str(), 1);
    return volumes;
}

void SimulatedVolumes::uninstall() {
    platform::setVolumeServices(nullptr);
    platform::setFixedPath("mount", "");
    ::unsetenv(kTableVariable);
}

// Like store, removeRow and behaviourOf, this takes no lock itself: the mutex is not recursive, so
// the public methods lock once and then call these. A table that can't be read counts as empty,
// and a missing field becomes an empty string.
std::vector<SimulatedVolumes::Row> SimulatedVolumes::load() {
    std::vector<Row> rows;
    const json table = platform::readJsonFile(tableFile_).value_or(json::object());
    for (const json& r : table.value("volumes", json::array()))
        rows.push_back({r.value("source", ""), r.value("path", ""), r.value("type", ""), r.value("options", "")});
    return rows;
}

void SimulatedVolumes::store(const std::vector<Row>& rows) {
    json list = json::array();
    for (const Row& r : rows)
        list.push_back({{"source", r.source}, {"path", r.path}, {"type", r.type}, {"options", r.options}});
    platform::writeJsonFile(tableFile_, {{"volumes", list}});
}

bool SimulatedVolumes::removeRow(const std::string& path) {
    std::vector<Row> rows = load();
    const auto before = rows.size();
    std::erase_if(rows, [&](const Row& r) { return r.path == path; });
    // An unchanged count means that no row had exactly this path; the file and the directory are
    // then left alone.
    if (rows.size() == before) return false;
    store(rows);
    std::error_code ignored;
    // Removes an empty directory only. One that still has contents stays, and the error is dropped
    // because the row is already gone.
    fs::remove(path, ignored);  // the share's own directory goes with the mount
    return true;
}

SimulatedVolumes::Unmount SimulatedVolumes::behaviourOf(const std::string& path) {
    auto it = unmountBehaviour_.find(path);
    return it == unmountBehaviour_.end() ? Unmount::Answers : it->second;
}

void SimulatedVolumes::scriptMountStatus(const std::string& share, int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Statuses queue up per share, whatever the host or user. After scripting 13 and then 5 for
    // "Media", its first mount ends with 13, the second with 5, and the third goes through the
    // normal steps.
    mountStatuses_[share].push_back(status);
}

void SimulatedVolumes::scriptUnmount(const std::string& path, Unmount how) {
    std::lock_guard<std::mutex> lock(mutex_);
    unmountBehaviour_[path] = how;
}

void SimulatedVolumes::deliverLateAnswers() {
    std::vector<std::pair<std::string, platform::UnmountCallback>> held;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Empties the list under the lock, so that each held answer is delivered once and a late
        // unmount requested by a callback waits for the next delivery.
        held.swap(late_);
    }
    std::thread([this, held = std::move(held)] {
        for (const auto& [path, done] : held) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                removeRow(path);
            }
            // The row goes first and the lock is released before the call, so a callback that
            // reads the table already finds the volume gone.
            done(platform::UnmountAnswer::Done);
        }
    }).join();
}

bool SimulatedVolumes::unmountFromOutside(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return removeRow(path);
}

void SimulatedVolumes::addRow(const Row& row) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Row> rows = load();
    rows.push_back(row);
    store(rows);
}

std::vector<SimulatedVolumes::Row> SimulatedVolumes::rows() {
    std::lock_guard<std::mutex> lock(mutex_);
    return load();
}

std::vector<platform::NetMountRequest> SimulatedVolumes::mountRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mountRequests_;
}

std::vector<std::string> SimulatedVolumes::unmountRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return unmountRequests_;
}

platform::NetMountResult SimulatedVolumes::mountURLSync(const platform::NetMountRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    mountRequests_.push_back(request);
    platform::NetMountResult result;
    const std::optional<platform::SmbShare> share = platform::parseSmbUrl(request.url);
    if (!share) {
        result.status = EINVAL;
        return result;
    }
    // Comes before the directory and duplicate checks, so a scripted status wins over both and is
    // used up even if the mount would have failed anyway.
    if (auto it = mountStatuses_.find(share->share); it != mountStatuses_.end() && !it->second.empty()) {
        result.status = it->second.front();
        it->second.erase(it->second.begin());
        return result;
    }
    if (!fs::is_directory(request.mountDirectory)) {
        result.status = ENOENT;
        return result;
    }
    // The mount tool shows a domain user "DOM\jo" as "DOM;jo".
    std::string shownUser = request.user;
    for (char& c : shownUser)
        if (c == '\\') c = ';';
    const std::string source = "//" + shownUser + "@" + share->host + "/" + share->share;
    std::vector<Row> rows = load();
    // The source includes the user, so only the same user, host and share count as mounted
    // already. If "jo" has "Media" mounted and "al" asks for it in the same directory, a second
    // row appears at "Media-1". A duplicate gets the status without a mount path.
    for (const Row& r : rows)
        if (r.source == source) {
            result.status = kAlreadyMounted;
            return result;
        }
    const std::string path = freeMountPath(request.mountDirectory, share->share, rows);
    std::error_code error;
    // The directory is made before the row is stored, so a failure leaves the table as it was.
    // Whatever the cause, it is reported as EACCES.
    fs::create_directory(path, error);
    if (error) {
        result.status = EACCES;
        return result;
    }
    rows.push_back({source, path, "smbfs", "nodev, nosuid, mounted by " + shownUser});
    store(rows);
    result.mountPaths.push_back(path);
    return result;
}

bool SimulatedVolumes::unmountDisk(const std::string& volumePath, platform::UnmountCallback done) {
    std::lock_guard<std::mutex> lock(mutex_);
    unmountRequests_.push_back(volumePath);
    bool mounted = false;
    for (const Row& r : load()) mounted = mounted || r.path == volumePath;
    // The request is recorded even so, but the callback is never called. A true result means only
    // that the request was accepted; a refusal still arrives through the callback.
    if (!mounted) return false;
    switch (behaviourOf(volumePath)) {
        case Unmount::Answers:
        case Unmount::Refuses: {
            // Decided now and captured by value, so a later scriptUnmount doesn't alter an answer
            // already under way.
            const bool refuse = behaviourOf(volumePath) == Unmount::Refuses;
            answerThreads_.emplace_back([this, volumePath, refuse, done = std::move(done)] {
                if (!refuse) {
                    // Waits until unmountDisk has released the mutex. A refusal skips this lock,
                    // so its callback may run before unmountDisk has returned.
                    std::lock_guard<std::mutex> guard(mutex_);
                    removeRow(volumePath);
                }
                done(refuse ? platform::UnmountAnswer::Refused : platform::UnmountAnswer::Done);
            });
            break;
        }
        case Unmount::NeverAnswers:
            break;  // the callback is dropped unanswered
        case Unmount::AnswersLate:
            // The row stays in the table, and the volume counts as mounted, until
            // deliverLateAnswers removes it.
            late_.emplace_back(volumePath, std::move(done));
            break;
    }
    return true;
}

platform::EjectResult SimulatedVolumes::unmountAndEject(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    unmountRequests_.push_back(path);
    platform::EjectResult result;
    if (!fs::exists(path)) {
        result.reachable = false;
        return result;
    }
    // An eject answers at once, so only Refuses makes a difference here; NeverAnswers and
    // AnswersLate eject just as Answers does.
    if (behaviourOf(path) == Unmount::Refuses) {
        result.refused = true;
        result.error = "The volume \xE2\x80\x9C" + platform::lastPathComponent(path) + "\xE2\x80\x9D is in use.";
        return result;
    }
    removeRow(path);
    return result;
}

}  // namespace testing_support
