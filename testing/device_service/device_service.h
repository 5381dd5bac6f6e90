// The device service's server side: serves the targets of a device registry
// to every process on the machine over a Unix-domain socket, in the protocol
// of platform/devices/device_service_protocol.h. The socket is made with
// the permissions of a device node: its owner and group only (0660).
//
// A fixed number of worker threads serve every connection, however many
// clients and commands arrive: all of them wait on the sockets (the
// listener's too), and the one that takes a client's event reads what
// arrived and runs the commands it found itself. Sockets never block a
// worker: answers that a client does not read pile up to a bound, then that
// client is cut off.
//
// A connection that does not open with the protocol's hello, sends a frame
// that is not one JSON header with its bytes, asks for something the
// protocol does not know or gives a number out of its field's range is
// closed; one that leaves a frame (the hello included) unfinished for longer
// than the frame deadline is closed too. A client beyond the bound on clients,
// or one that arrives when no descriptor is left, is told why and closed; the
// service goes on serving the others.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include <sys/epoll.h>

#include "platform/devices/device_registry.h"
#include "platform/files/unique_fd.h"
#include "platform/time/clock.h"

namespace testing_support {

class DeviceService {
public:
    // Answers the "control" requests of clients (the request without its op
    // and tag; the answer goes back with them).
    using Control = std::function<nlohmann::json(const nlohmann::json&)>;

    struct Limits {
        size_t workers = 4;
        size_t clients = 256;
        std::chrono::nanoseconds frameDeadline = std::chrono::seconds(10);
    };

    DeviceService(platform::devices::DeviceRegistry& registry, std::string socketPath, Control control = nullptr);
    DeviceService(platform::devices::DeviceRegistry& registry, std::string socketPath, Control control, Limits limits,
                  platform::Clock& clock = platform::systemClock());
    ~DeviceService();
    DeviceService(const DeviceService&) = delete;
    DeviceService& operator=(const DeviceService&) = delete;

    // Listens at the socket path (a stale socket file there is replaced);
    // throws std::runtime_error when it cannot, or when another service
    // answers there.
    void start();
    // Ends every connection and removes the socket.
    void stop();

    // The connections being served now.
    size_t clientCount() const;

private:
    struct Connection;
    using ConnectionPtr = std::shared_ptr<Connection>;
    struct Job {
        ConnectionPtr connection;
        nlohmann::json header;
        std::vector<uint8_t> bytes;
    };

    void work();
    void maybeSweep();
    void armListener();
    void serve(const epoll_event& event, std::vector<Job>& jobs);
    void arm(Connection& c);
    void acceptAll();
    bool descriptorsToSpare() const;
    static void refuse(int fd, const std::string& frame);
    void takeIn(const ConnectionPtr& c, std::vector<Job>& jobs);
    std::optional<bool> takeFrame(const ConnectionPtr& c, std::vector<Job>& jobs);
    void flush(const ConnectionPtr& c);
    void drop(const ConnectionPtr& c);
    void pauseListener(bool pause);
    void sweep();
    void runCommand(Job& job);
    void tellAll(const nlohmann::json& message);
    void send(const ConnectionPtr& c, std::string frame);

    platform::devices::DeviceRegistry& registry_;
    const std::string path_;
    Control control_;
    const Limits limits_;
    platform::Clock& clock_;
    platform::UniqueFd listener_;
    platform::UniqueFd epoll_;
    platform::UniqueFd wake_;     // an eventfd: the service is stopping
    platform::UniqueFd reserve_;  // given up to refuse a client when descriptors run out
    std::string noDescriptor_, noMemory_;  // refusals made beforehand
    std::vector<std::thread> workers_;
    platform::devices::Subscription subscription_;

    mutable std::mutex mutex_;  // what follows; held while a hello or an arrival is told
    std::map<uint64_t, ConnectionPtr> connections_;
    uint64_t nextConnection_ = 2;  // 0 and 1 name the listener and the wake-up
    bool stopping_ = false;
    bool listenerPaused_ = false;  // no descriptor even for a refusal

    std::mutex sweepMutex_;  // the sweep for unfinished frames
    std::chrono::steady_clock::time_point nextSweep_{};
};

}  // namespace testing_support
