/*
 * Grants one lock to one process at a time by answering JSON requests that come in on a message
 * port. A port thread creates the port, publishes it in port_ and serves it; a request passes
 * acceptsCaller and then reaches ipcCallBack, which decides and replies. mutex_ guards the flag,
 * its holder, the port fields and the refusal count, which the port thread shares with callers of
 * the public methods. It is not recursive, so code that holds it must not call a method that takes
 * it.
 */
#include "apps/bgpmain/ipc_server.h"

#include "apps/bgpmain/bgp_log.h"
#include "apps/bgpmain/process_instance.h"
#include "platform/dictionary/json_text.h"
#include "platform/files/json_file.h"
#include "platform/procfs/process_table.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <system_error>

using nlohmann::json;

namespace {

// A number of the request as decimal text; "none" when missing or not a number.
std::string decimalText(const json& request, const char* key) {
    auto it = request.find(key);
    if (it == request.end()) return "none";
    // Must come before the signed test, which is also true for unsigned numbers: a value above the
    // long long range would turn negative there.
    if (it->is_number_unsigned()) return std::to_string(it->get<unsigned long long>());
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    if (it->is_number_float()) {
        double d = it->get<double>();
        // A whole float loses its fraction, so 3.0 gives "3" while 2.5 stays "2.5". The bound
        // keeps the cast inside long long, which ends near 9.2e18.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e18)
            return std::to_string(static_cast<long long>(d));
        return platform::compactJsonText(*it);
    }
    return "none";
}

}  // namespace

bool IPCServer::acceptsCaller(const platform::PeerCredentials& peer) {
    if (peer.uid == ::geteuid() || peer.uid == 0) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = clock_->now();
    // Refusals at 0, 10, 20 and 61 seconds give two lines: one at 0, and one at 61 that reports 2
    // more. The count is written only when a later refusal comes.
    if (lastRefusalLine_ && now - *lastRefusalLine_ < kRefusalLogInterval) {
        ++refusedSince_;
        return false;
    }
    if (refusedSince_)
        BGP_LOG(BGP_ERROR, "lock request refused: process %d belongs to user %u (and %lu more refused since)",
                static_cast<int>(peer.pid), static_cast<unsigned>(peer.uid), refusedSince_);
    else
        BGP_LOG(BGP_ERROR, "lock request refused: process %d belongs to user %u", static_cast<int>(peer.pid),
                static_cast<unsigned>(peer.uid));
    lastRefusalLine_ = now;
    refusedSince_ = 0;
    return false;
}

IPCServer::IPCServer() { ProcessInstance<IPCServer>::set(this); }

IPCServer::~IPCServer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (port_) port_->stop();
    }
    // Joined with mutex_ released, because a request still being handled on the port thread may be
    // waiting for it. The members that thread uses must outlive it.
    if (thread_.joinable()) thread_.join();
    ProcessInstance<IPCServer>::clear(this);
}

IPCServer& IPCServer::sharedManager() { return ProcessInstance<IPCServer>::get(); }

std::string IPCServer::LockFlag() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lockFlag_;
}

void IPCServer::setLockFlag(const std::string& flag) {
    std::lock_guard<std::mutex> lock(mutex_);
    lockFlag_ = flag;
    // Clears the holder even when the flag stays "lock", so a process that held the lock loses its
    // sole right to release it.
    holder_ = 0;
}

bool IPCServer::isServing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return port_ != nullptr;
}

std::optional<platform::PeerCredentials> IPCServer::portHolder() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return portHolder_;
}

void IPCServer::registerIPCMessagePort() {
    BGP_LOG(BGP_DEBUG, "registerIPCMessagePort start");
    int result = 0;
    // The thread stays joinable after it has failed to get the port, so a second call does not try
    // again.
    if (!thread_.joinable()) {
        std::promise<bool> started;
        auto ready = started.get_future();
        try {
            // The promise moves into the thread's own closure, so it does not depend on this stack
            // frame. The lambda is mutable because ipcServerThread takes the promise by non-const
            // reference.
            thread_ = std::thread([this, p = std::move(started)]() mutable { ipcServerThread(p); });
        } catch (const std::system_error&) {
            BGP_LOG(BGP_DEBUG, "pthread create fail");
            return;
        }
        ready.wait();
    }
    BGP_LOG(BGP_DEBUG, "registerIPCMessagePort end, s32Ret = %d", result);
}

void IPCServer::ipcServerThread(std::promise<bool>& started) {
    std::string error;
    auto port = platform::MessagePortServer::create(
        platform::usbLockPortName(),
        [this](const std::string& request, const platform::PeerCredentials& peer) { return ipcCallBack(request, peer); },
        &error);
    if (!port) {
        auto holder = platform::portServer(platform::usbLockPortName());
        if (holder && holder->uid != ::geteuid() && holder->uid != 0)
            BGP_LOG(BGP_ERROR,
                    "the lock service does not run: its port %s is held by process %d of another user (%u); "
                    "USB commands go without the lock until that process ends",
                    platform::usbLockPortName().c_str(), static_cast<int>(holder->pid),
                    static_cast<unsigned>(holder->uid));
        else
            BGP_LOG(BGP_ERROR, "the lock service does not run: %s", error.c_str());
        {
            // Stored before the promise is set, so portHolder() is up to date once
            // registerIPCMessagePort returns.
            std::lock_guard<std::mutex> lock(mutex_);
            portHolder_ = holder;
        }
        started.set_value(false);
        return;
    }
    port->setRequestTimeout(kRequestTimeout);
    port->setMaxRequestSize(kMaxRequestSize);
    port->setPeerFilter([this](const platform::PeerCredentials& peer) { return acceptsCaller(peer); });
    // Taken before the move below leaves port empty; port_ keeps the object alive while run() uses
    // it.
    platform::MessagePortServer* serving = port.get();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        port_ = std::move(port);
    }
    started.set_value(true);
    // Runs without mutex_, which ipcCallBack needs for each request and the destructor needs to
    // call stop().
    serving->run();
}

std::optional<std::string> IPCServer::ipcCallBack(const std::string& request, const platform::PeerCredentials& peer) {
    // Checked before mutex_ is taken, since acceptsCaller locks it too.
    if (!acceptsCaller(peer)) return std::nullopt;
    const json input = platform::parseJson(request);
    std::lock_guard<std::mutex> lock(mutex_);
    BGP_LOG(BGP_DEBUG, "[ipcCallBack start] inputDict = %@\n[[IPCServer sharedManager] LockFlag] = %@\n",
            input.is_discarded() ? json("(null)") : input, lockFlag_);

    json reply;
    if (!input.is_object() || !input.contains("method")) {
        reply = {{"method", "none"}, {"lock_status", "none"}};
    } else {
        const json& methodValue = input["method"];
        const std::string method = methodValue.is_string() ? methodValue.get<std::string>() : std::string();
        // These fields only echo the request. The "pid" given here never decides who holds the
        // lock; peer.pid does.
        reply = {{"pid", decimalText(input, "pid")},
                 {"command", input.contains("command") ? input["command"] : json("none")},
                 {"retry", decimalText(input, "retry")}};
        if (method == "acquireLock") {
            // Process 100 holds the lock and 200 is rejected; once 100 has ended, the next request
            // from 200 frees the lock here and is approved below. Only acquireLock makes this
            // check.
            if (lockFlag_ == "lock" && holder_ != 0 && platform::processGone(holder_)) {
                BGP_LOG(BGP_DEBUG, "lock holder %d has ended; the lock is free again", static_cast<int>(holder_));
                lockFlag_ = "unlock";
                holder_ = 0;
            }
            if (lockFlag_ == "unlock") {
                reply["lock"] = "approve";
                lockFlag_ = "lock";
                holder_ = peer.pid;
            } else {
                // The holder gets this answer too when it asks again: the lock does not nest.
                reply["lock"] = "reject";
            }
            reply["method"] = method;
        } else if (method == "releaseLock") {
            if (lockFlag_ == "unlock") {
                reply["lock"] = "eject";
            } else if (holder_ == 0 || peer.pid == holder_) {  // a lock set by setLockFlag has no holder
                reply["lock"] = "approve";
                lockFlag_ = "unlock";
                holder_ = 0;
            } else {
                // Only the holder gives the lock back.
                reply["lock"] = "reject";
            }
            reply["method"] = method;
        } else {
            reply["method"] = "none";
            reply["lock_status"] = "none";
        }
    }
    std::string data = platform::compactJsonText(reply);
    BGP_LOG(BGP_DEBUG, "[ipcCallBack end], retDict = %@", reply);
    return data;
}
