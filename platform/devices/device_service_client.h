// The device registry's backend for the device service: it connects to the
// service's socket, publishes every target the service serves in a local
// registry (and withdraws it when the service removes it or goes away), and
// carries the commands sent to those targets to the service and back.
//
// A caller waiting for its answer reads the socket itself, so the answer
// reaches it with no thread between: one caller at a time reads (the
// reader), and an answer it finds for another caller goes straight into that
// caller's buffers, who is then woken; when the reader has its own answer,
// the next waiting caller reads on. A watcher thread hears what arrives while
// no caller reads (the service's news, its going away) and applies the news
// in the order they came, whoever read them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/devices/device_registry.h"
#include "platform/files/unique_fd.h"
#include "platform/time/clock.h"

namespace platform::devices {

class DeviceServiceClient : public std::enable_shared_from_this<DeviceServiceClient> {
public:
    // How long the service may take to answer the hello.
    static constexpr std::chrono::seconds kHelloTimeout{10};

    // Connects to the service at PATH and publishes its targets in REGISTRY
    // before it returns; nothing when no service answers there in its protocol
    // within kHelloTimeout (on CLOCK). The connection lasts as long as the
    // client (the registry does not keep it): REGISTRY must outlive it.
    static std::shared_ptr<DeviceServiceClient> connect(DeviceRegistry& registry, const std::string& path,
                                                        std::string* error = nullptr,
                                                        platform::Clock& clock = platform::systemClock());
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
    // What one read of the socket came to.
    enum class Got { Frame, NotYet, Broken };

    DeviceServiceClient(DeviceRegistry& registry, UniqueFd socket);
    bool startWatcher();
    void watch();
    // The reader's part (reading_ held): takes frames until OWN is answered
    // (blocking reads), or, without OWN, those already arrived.
    bool readUntil(Waiter* own);
    bool drain();
    Got takeFrame(bool blocking);
    Got fill(size_t need, bool blocking);
    bool takeBytes(std::span<uint8_t> into);
    bool skipBytes(size_t count);
    bool takeAnswer(const nlohmann::json& header, size_t bytes);  // false: not the protocol
    // Gives up reading (mutex_ held in LOCK): first takes in what arrived
    // while it read, then lets the next waiting caller read on.
    void stopReading(std::unique_lock<std::mutex>& lock);
    void broken(std::unique_lock<std::mutex>& lock);
    void runNews();
    void arrived(const nlohmann::json& target);
    void removed(uint64_t serviceTarget);
    void gone();
    // Sends FRAME for WAITER under TAG and waits for the answer; false when
    // the service is gone.
    bool exchange(uint64_t tag, const std::string& frame, Waiter& waiter);

    DeviceRegistry& registry_;
    std::shared_ptr<Backend> backend_ = std::make_shared<Backend>();
    UniqueFd socket_;
    UniqueFd epoll_;   // the watcher's: the socket (edge-triggered) and watcherCall_
    UniqueFd watcherCall_;  // an eventfd: news to apply, or the stream broken
    std::thread watcher_;

    mutable std::mutex mutex_;
    bool open_ = true;
    bool broken_ = false;       // the stream cannot be read on: the watcher ends it
    bool reading_ = false;      // a caller or the watcher reads the socket
    bool arrivedWhileRead_ = false;  // the watcher heard data come in while another read
    uint64_t nextTag_ = 1;
    std::map<uint64_t, Waiter*> waiting_;  // by tag, until the reader takes the answer
    std::deque<nlohmann::json> news_;      // read, not applied yet
    // The service's ids behind each path, by path name (stable on both sides)
    // and by the local ids once published.
    struct Remote {
        uint64_t target, path;
    };
    std::map<std::string, Remote> byPathName_;
    std::map<std::pair<uint64_t, uint64_t>, Remote> byLocalPath_;
    std::map<uint64_t, uint64_t> localTarget_;  // service target -> local target
    std::mutex writeMutex_;
    std::mutex newsMutex_;  // one applier of news at a time, in order

    // The reader's buffer: bytes read, not taken yet, in [inAt_, inEnd_).
    std::vector<uint8_t> in_;
    size_t inAt_ = 0, inEnd_ = 0;
};

// Connects the process's registry to the device service when its socket
// exists (once; a service that starts later is not looked for).
void attachDeviceService(DeviceRegistry& registry);

}  // namespace platform::devices
