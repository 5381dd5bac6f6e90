// The daemons of the table: their running state, the status file, and
// their start, stop and restart.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/fd_io.h"
#include "platform/files/file_lock.h"
#include "platform/fixed_paths.h"
#include "platform/process/child_process.h"
#include "platform/procfs/process_table.h"
#include "storage/decode/c_boundary.h"
#include "storage/services/swmgt/swmgt_file.h"
#include "storage/transport/transport_clock.h"
#include "tidecore/os_bridge.h"
#include "tidecore/result_codes.h"
#include "tidecore/swmgt.h"
#include "tidecore/sync.h"

namespace tidecore::services {
namespace {

using std::chrono::seconds;

constexpr int kTries = 5;
// A start that is waited for (no final "&") ends within this time or is ended.
constexpr std::chrono::milliseconds kStartLimit{10000};

std::string daemonProgram(const DaemonEntry& e) { return fieldText(e.de_acCmdPath) + fieldText(e.de_acDaemonCmd); }

// The processes of this user that run the daemon's program file.
std::vector<pid_t> daemonProcesses(const DaemonEntry& e) {
    std::vector<pid_t> found;
    const std::string program = daemonProgram(e);
    if (e.de_acDaemonCmd[0] == '\0') return found;
    const auto pids = platform::processIds();
    if (!pids) return found;
    for (pid_t pid : *pids) {
        if (pid == ::getpid()) continue;
        const auto image = platform::processImage(pid);
        const auto owner = platform::processOwner(pid);
        if (image && *image == program && owner && *owner == ::getuid()) found.push_back(pid);
    }
    return found;
}

// Whether the daemon runs, asked under the process lock; 0x105 when the lock
// cannot be had.
uint32_t checkRunning(const DaemonEntry& e, bool& running) {
    int lock = -1;
    if (syncByLock(&lock) != I2_RC_NO_ERROR) return I2_RC_OPERATION_FAILED;
    running = !daemonProcesses(e).empty();
    return syncByUnLock(&lock) == I2_RC_NO_ERROR ? I2_RC_NO_ERROR : I2_RC_OPERATION_FAILED;
}

void signalDaemon(const DaemonEntry& e, int signal) {
    for (pid_t pid : daemonProcesses(e)) ::kill(pid, signal);
}

// The daemon's program started from its parameters: "$NAME..." words take
// the environment's value of NAME, ">/dev/null" is dropped (the output is
// always discarded), and a final "&" starts it without waiting.
void startDaemon(const DaemonEntry& e) {
    platform::ChildSpec spec;
    spec.program = daemonProgram(e);
    std::vector<std::string> words;
    const std::string param = fieldText(e.de_acDaemonParam);
    for (size_t at = 0; at < param.size();) {
        const size_t end = std::min(param.find(' ', at), param.size());
        if (end > at) words.push_back(param.substr(at, end - at));
        at = end + 1;
    }
    const bool background = !words.empty() && words.back() == "&";
    if (background) words.pop_back();
    for (std::string& word : words) {
        if (word == ">/dev/null") continue;
        if (word[0] == '$') {
            size_t n = 1;
            while (n < word.size() && (std::isalnum(static_cast<unsigned char>(word[n])) || word[n] == '_')) ++n;
            const char* value = std::getenv(word.substr(1, n - 1).c_str());
            word = std::string(value ? value : "") + word.substr(n);
        }
        spec.arguments.push_back(word);
    }
    if (background) {
        platform::startChild(spec);
    } else {
        spec.timeLimit = kStartLimit;
        platform::runChild(spec, transportClock());
    }
}

uint32_t stopBlocking(DaemonTable& table, DaemonEntry& e) {
    platform::Clock& clock = transportClock();
    e.de_u8DaemonStatus = SWMGT_DAEMON_STOPPED;
    if (uint32_t rc = setDaemonStatus(&table)) return rc;
    signalDaemon(e, SIGTERM);
    bool running = true;
    for (int i = 0; i < kTries && running; ++i) {
        clock.sleepFor(seconds(1));
        if (uint32_t rc = checkRunning(e, running)) return rc;
    }
    if (running) {
        signalDaemon(e, SIGKILL);
        clock.sleepFor(seconds(1));
    }
    return I2_RC_NO_ERROR;
}

uint32_t startBlocking(DaemonTable& table, DaemonEntry& e) {
    platform::Clock& clock = transportClock();
    for (int i = 0; i < kTries; ++i) {
        startDaemon(e);
        clock.sleepFor(seconds(1));
        bool running = false;
        if (uint32_t rc = checkRunning(e, running)) return rc;
        if (running) {
            e.de_u8DaemonStatus = SWMGT_DAEMON_RUNNING;
            return setDaemonStatus(&table);
        }
    }
    return I2_RC_OPERATION_FAILED;
}

int findDaemon(const DaemonTable& table, const char* name) {
    for (int i = 0; i < table.dt_u8DaemonCount; ++i)
        if (fieldText(table.dt_aDaemons[i].de_acDaemonName) == name) return i;
    return -1;
}

std::unique_ptr<DaemonTable> newTable() {
    auto table = std::make_unique<DaemonTable>();
    std::memset(table.get(), 0, sizeof(DaemonTable));
    return table;
}

uint32_t startStop(const char* name, uint32_t action, uint32_t blocking) {
    if (action < SWMGT_ACTION_START || action > SWMGT_ACTION_RESTART) return I2_RC_NO_ERROR;
    auto table = newTable();
    if (uint32_t rc = readSwmgt(nullptr, table.get())) return rc;
    if (uint32_t rc = getDaemonStatus(table.get())) return rc;
    const int index = name ? findDaemon(*table, name) : -1;
    if (index < 0) return I2_RC_INVALID_PARAMETER;
    DaemonEntry& e = table->dt_aDaemons[index];
    if (action == SWMGT_ACTION_RESTART) {
        if (e.de_u8DaemonStatus == SWMGT_DAEMON_STOPPED) return I2_RC_NO_ERROR;
        if (!blocking) {
            auto* task = static_cast<DaemonRestartTask*>(std::malloc(sizeof(DaemonRestartTask)));
            if (!task) return I2_RC_SERVICE_IS_BUSY;
            std::memcpy(&task->drt_table, table.get(), sizeof(DaemonTable));
            task->drt_u32Index = static_cast<uint32_t>(index);
            try {
                std::thread(nonblockingRestart, task).detach();
            } catch (...) {
                std::free(task);
                return I2_RC_SERVICE_IS_BUSY;
            }
            return I2_RC_NO_ERROR;
        }
    }
    if (action != SWMGT_ACTION_START)
        if (uint32_t rc = stopBlocking(*table, e); rc || action == SWMGT_ACTION_STOP) return rc;
    return startBlocking(*table, e);
}

void restartOnItsOwn(DaemonRestartTask& task) {
    platform::Clock& clock = transportClock();
    DaemonTable& table = task.drt_table;
    DaemonEntry& e = table.dt_aDaemons[task.drt_u32Index];
    clock.sleepFor(seconds(2));
    e.de_u8DaemonStatus = SWMGT_DAEMON_STOPPED;
    setDaemonStatus(&table);
    signalDaemon(e, SIGTERM);
    clock.sleepFor(seconds(1));
    signalDaemon(e, SIGKILL);
    clock.sleepFor(seconds(1));
    startDaemon(e);
    e.de_u8DaemonStatus = SWMGT_DAEMON_RUNNING;
    setDaemonStatus(&table);
}

uint32_t writeStatusFile(const DaemonTable& table) {
    const int fd = platform::openResumed(platform::fixedPath("swmgt_pid"), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return I2_RC_FILE_IS_NOT_FOUND;
    std::string text;
    for (int i = 0; i < table.dt_u8DaemonCount && i < static_cast<int>(SWMGT_MAX_DAEMONS); ++i)
        text += fieldText(table.dt_aDaemons[i].de_acDaemonName) + " " +
                std::to_string(table.dt_aDaemons[i].de_u8DaemonStatus) + "\n";
    bool ok = platform::lockFile(fd, LOCK_EX);
    if (ok) {
        ok = ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && platform::writeAll(fd, text);
        ok = platform::unlockFile(fd) && ok;
    }
    ::close(fd);
    return ok ? I2_RC_NO_ERROR : I2_RC_OPERATION_FAILED;
}

}  // namespace
}  // namespace tidecore::services

using namespace tidecore::services;

extern "C" {

uint32_t getDaemonStatus(DaemonTable* table) {
    if (!table) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&]() -> uint32_t {
        const auto processes = platform::runningProcesses();
        for (int i = 0; i < table->dt_u8DaemonCount && i < static_cast<int>(SWMGT_MAX_DAEMONS); ++i) {
            DaemonEntry& e = table->dt_aDaemons[i];
            e.de_u8DaemonStatus = SWMGT_DAEMON_STOPPED;
            const std::string cmd = fieldText(e.de_acDaemonCmd);
            if (!processes || cmd.empty()) continue;
            for (const auto& p : *processes)
                if (p.executable.find(cmd) != std::string::npos) e.de_u8DaemonStatus = SWMGT_DAEMON_RUNNING;
        }
        return processes ? 0u : 1u;
    });
}

uint32_t setDaemonStatus(const DaemonTable* table) {
    if (!table) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&] { return writeStatusFile(*table); });
}

uint32_t swmgt_getAllDaemonsInfo(DaemonTable* table) {
    if (!table) return I2_RC_INVALID_PARAMETER;
    return tidecore::cBoundary([&]() -> uint32_t {
        const uint32_t rc = readSwmgt(nullptr, table);
        for (int i = 0; rc == I2_RC_NO_ERROR && i < table->dt_u8DaemonCount; ++i) {
            DaemonEntry& e = table->dt_aDaemons[i];
            const std::string bundle = fieldText(e.de_acDaemonCmd) + ".app";
            e.de_u8DaemonStatus =
                objcbridge_checkProcessIsRunning(bundle.c_str()) ? SWMGT_DAEMON_RUNNING : SWMGT_DAEMON_STOPPED;
        }
        return rc;
    });
}

uint32_t swmgt_setDaemonStartupType(const char* daemonName, uint32_t startupType) {
    return tidecore::cBoundary([&]() -> uint32_t {
        std::unique_ptr<DaemonTable> table;
        try {
            table = newTable();
        } catch (const std::bad_alloc&) {
            return I2_RC_OUT_OF_MEMORY;
        }
        if (readSwmgt(nullptr, table.get())) return I2_RC_FILE_IS_NOT_FOUND;
        if (!daemonName || findDaemon(*table, daemonName) < 0) return I2_RC_INVALID_PARAMETER;
        return writeSwmgt(nullptr, daemonName, startupType);
    });
}

uint32_t swmgt_startStopDaemon(const char* daemonName, uint32_t action, uint32_t blocking) {
    return tidecore::cBoundary([&] { return startStop(daemonName, action, blocking); });
}

void* nonblockingRestart(void* task) {
    if (!task) return nullptr;
    auto* work = static_cast<DaemonRestartTask*>(task);
    if (work->drt_u32Index < SWMGT_MAX_DAEMONS) tidecore::cBoundaryVoid([&] { restartOnItsOwn(*work); });
    std::free(work);
    return nullptr;
}

}  // extern "C"
