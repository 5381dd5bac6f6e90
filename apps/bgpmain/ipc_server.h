// The USB command lock service: one lock for USB pass-through commands,
// served to the processes of this machine on the lock port.
//
// The lock remembers which process holds it. Only that process can give it
// back, and a holder that has ended no longer holds it: the next request for
// the lock frees it. Callers are known by the credentials of their socket,
// never by what a message claims, and callers of another user (root aside)
// get no answer.
#pragma once

#include "platform/message_port.h"

#include <sys/types.h>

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

    mutable std::mutex mutex_;
    std::string lockFlag_ = "unlock";
    pid_t holder_ = 0;  // the process that took the lock, 0 for none

    std::unique_ptr<platform::MessagePortServer> port_;
    std::thread thread_;
};
