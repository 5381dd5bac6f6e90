// The device service's server side: serves the targets of a device registry
// to every process on the machine over a Unix-domain socket, in the protocol
// of platform/devices/device_service_protocol.h. The socket is made with
// the permissions of a device node: its owner and group only (0660).
//
// A connection that does not open with the protocol's hello, sends a frame
// that is not one JSON object, or asks for something the protocol does not
// know is closed; the service goes on serving the others.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/devices/device_registry.h"
#include "platform/files/unique_fd.h"

namespace testing_support {

class DeviceService {
public:
    // Answers the "control" requests of clients (the request without its op
    // and tag; the answer goes back with them).
    using Control = std::function<nlohmann::json(const nlohmann::json&)>;

    DeviceService(platform::devices::DeviceRegistry& registry, std::string socketPath, Control control = nullptr);
    ~DeviceService();
    DeviceService(const DeviceService&) = delete;
    DeviceService& operator=(const DeviceService&) = delete;

    // Listens at the socket path (a stale socket file there is replaced);
    // throws std::runtime_error when it cannot, or when another service
    // answers there.
    void start();
    // Ends every connection and removes the socket.
    void stop();

private:
    struct Connection;
    void acceptLoop();
    void serve(const std::shared_ptr<Connection>& c);
    void runCommand(const std::shared_ptr<Connection>& c, nlohmann::json request);
    void tellAll(const nlohmann::json& message);

    platform::devices::DeviceRegistry& registry_;
    const std::string path_;
    Control control_;
    platform::UniqueFd listener_;
    std::thread acceptor_;
    platform::devices::Subscription subscription_;

    std::mutex mutex_;  // the connections; held while a hello or an arrival is told
    std::vector<std::shared_ptr<Connection>> connections_;
    bool stopping_ = false;
};

}  // namespace testing_support
