// The device registry's backend for the device service: it connects to the
// service's socket, publishes every target the service serves in a local
// registry (and withdraws it when the service removes it or goes away), and
// carries the commands sent to those targets to the service and back.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/devices/device_registry.h"
#include "platform/files/unique_fd.h"

namespace platform::devices {

class DeviceServiceClient : public std::enable_shared_from_this<DeviceServiceClient> {
public:
    // Connects to the service at PATH and publishes its targets in REGISTRY
    // before it returns; nothing when no service answers there in its protocol.
    // The connection lasts as long as the client (the registry does not keep
    // it): REGISTRY must outlive it.
    static std::shared_ptr<DeviceServiceClient> connect(DeviceRegistry& registry, const std::string& path,
                                                        std::string* error = nullptr);
    ~DeviceServiceClient();

    // Ends the connection: the service's targets leave the registry and
    // commands under way end with DeviceGone. Also what the service's going
    // away does.
    void close();
    bool connected() const;

    // Asks the service itself (see the protocol); nothing when it is gone.
    std::optional<nlohmann::json> control(nlohmann::json request);

    PassThroughResult passThrough(uint64_t targetId, uint64_t pathId, const PassThroughRequest& request);

private:
    // What the registry holds for the service's targets.
    struct Backend : DeviceBackend {
        std::weak_ptr<DeviceServiceClient> client;
        PassThroughResult passThrough(uint64_t targetId, uint64_t pathId, const PassThroughRequest& request) override;
    };
    // A caller waiting for the answer to its tag. The reader fills it (the
    // data straight into the caller's buffers) and wakes that caller alone.
    struct Waiter {
        const PassThroughRequest* request = nullptr;  // none for a control request
        std::condition_variable woken;
        bool filling = false;  // the reader writes into the caller's buffers
        bool answered = false;
        PassThroughResult result;
        nlohmann::json control;
    };

    DeviceServiceClient(DeviceRegistry& registry, UniqueFd socket);
    void readLoop();
    bool takeAnswer(const nlohmann::json& header, size_t bytes);  // false: not the protocol
    void arrived(const nlohmann::json& target);
    void removed(uint64_t serviceTarget);
    // Sends FRAME for WAITER under TAG and waits for the answer; false when
    // the service is gone.
    bool exchange(uint64_t tag, const std::string& frame, Waiter& waiter);
    uint64_t newTag();

    DeviceRegistry& registry_;
    std::shared_ptr<Backend> backend_ = std::make_shared<Backend>();
    UniqueFd socket_;
    std::thread reader_;

    mutable std::mutex mutex_;
    bool open_ = true;
    uint64_t nextTag_ = 1;
    std::map<uint64_t, Waiter*> waiting_;  // by tag
    // The service's ids behind each path, by path name (stable on both sides).
    struct Remote {
        uint64_t target, path;
    };
    std::map<std::string, Remote> byPathName_;
    std::map<uint64_t, uint64_t> localTarget_;  // service target -> local target
    std::mutex writeMutex_;
};

// Connects the process's registry to the device service when its socket
// exists (once; a service that starts later is not looked for).
void attachDeviceService(DeviceRegistry& registry);

}  // namespace platform::devices
