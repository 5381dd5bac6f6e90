// The USB command lock service: one lock for USB pass-through commands,
// served to the processes of this machine on the lock port.
//
// The lock remembers which process holds it. Only that process can give it
// back, and a holder that has ended no longer holds it: the next request for
// the lock frees it. Callers are known by the credentials of their socket,
// never by what a message claims, and callers of another user (root aside)
// get no answer; their refusals are logged at most once a minute.
//
// Callers send their requests side by side, each within a second, so an
// idle connection holds up nobody.
#pragma once

#include "platform/message_port.h"
#include "platform/time/clock.h"

#include <sys/types.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class IPCServer {
public:
    // The lock starts free ("unlock"); the new object becomes the
    // process-wide instance.
    IPCServer();
    // Stops serving the port and ends the port thread.
    ~IPCServer();
    IPCServer(const IPCServer&) = delete;
    IPCServer& operator=(const IPCServer&) = delete;

    // The process-wide instance, made when there is none.
    static IPCServer& sharedManager();

    // Starts the port thread once and waits until it serves the port or has
    // found that it cannot.
    void registerIPCMessagePort();

    // True while the port thread serves the lock port.
    bool isServing() const;

    // When the port could not be served because another process serves it:
    // that process, as the kernel saw it.
    std::optional<platform::PeerCredentials> portHolder() const;

    // The clock that spaces the refusal lines (tests).
    void setClock(platform::Clock& clock) { clock_ = &clock; }
    static constexpr std::chrono::seconds kRefusalLogInterval{60};
    static constexpr std::chrono::milliseconds kRequestTimeout{1000};
    static constexpr std::size_t kMaxRequestSize = 4096;

    // "unlock" or "lock".
    std::string LockFlag() const;
    // Sets the flag. A lock set this way has no holder: it stays taken until
    // any process releases it.
    void setLockFlag(const std::string& flag);

    // Handles one request from PEER and gives the reply's data, or nothing
    // when the caller is refused.
    std::optional<std::string> ipcCallBack(const std::string& request, const platform::PeerCredentials& peer);

private:
    void ipcServerThread(std::promise<bool>& started);
    // Only processes of this user, and root, may use the lock.
    bool acceptsCaller(const platform::PeerCredentials& peer);

    mutable std::mutex mutex_;
    std::string lockFlag_ = "unlock";
    pid_t holder_ = 0;  // the process that took the lock, 0 for none

    std::unique_ptr<platform::MessagePortServer> port_;
    std::optional<platform::PeerCredentials> portHolder_;
    platform::Clock* clock_ = &platform::systemClock();
    std::optional<std::chrono::steady_clock::time_point> lastRefusalLine_;
    unsigned long refusedSince_ = 0;  // refusals not logged since the last line
    std::thread thread_;
};
