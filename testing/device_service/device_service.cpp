#include "testing/device_service/device_service.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <stdexcept>

#include "platform/devices/device_service_protocol.h"

namespace testing_support {

namespace dev = platform::devices;

// Messages to a client go out through its own writer thread, so a client that
// stops reading holds up nobody: not the commands of others, not the news of
// arrivals and removals, not new connections. One that lets more than
// kMaxBacklog bytes pile up is cut off.
struct DeviceService::Connection {
    static constexpr size_t kMaxBacklog = 4 * dev::kMaxDeviceServiceFrame;

    explicit Connection(platform::UniqueFd socket) : fd(std::move(socket)) {}

    platform::UniqueFd fd;
    bool greeted = false;  // under the service's mutex
    std::thread reader;
    std::atomic<bool> done{false};  // the reader has ended
    std::mutex commandsMutex;
    struct Command {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Command> commands;

    std::mutex outMutex;
    std::condition_variable outReady;
    std::deque<std::string> outbox;
    size_t queued = 0;
    bool closed = false;
    std::thread writer{[this] { writeLoop(); }};

    // Joins the commands that have ended (all of them with ALL).
    void reap(bool all) {
        std::vector<Command> ended;
        {
            std::lock_guard lock(commandsMutex);
            auto it = std::partition(commands.begin(), commands.end(),
                                     [&](const Command& cmd) { return !all && !*cmd.done; });
            std::move(it, commands.end(), std::back_inserter(ended));
            commands.erase(it, commands.end());
        }
        for (auto& cmd : ended) cmd.thread.join();
    }

    // Queues a message; false when the connection is closed (or now cut off).
    bool send(const nlohmann::json& message) {
        std::string frame = dev::encodeFrame(message);
        std::lock_guard lock(outMutex);
        if (closed) return false;
        if (queued + frame.size() > kMaxBacklog) {
            closeLocked();
            return false;
        }
        queued += frame.size();
        outbox.push_back(std::move(frame));
        outReady.notify_one();
        return true;
    }

    // Ends the connection: what is still queued is dropped, the reader and
    // the writer stop.
    void close() {
        std::lock_guard lock(outMutex);
        closeLocked();
    }
    void closeLocked() {
        closed = true;
        ::shutdown(fd.get(), SHUT_RDWR);
        outReady.notify_all();
    }

    void writeLoop() {
        std::unique_lock lock(outMutex);
        for (;;) {
            outReady.wait(lock, [&] { return closed || !outbox.empty(); });
            if (closed) return;
            std::string frame = std::move(outbox.front());
            outbox.pop_front();
            lock.unlock();
            const bool sent = dev::sendFrame(fd.get(), frame);
            lock.lock();
            queued -= frame.size();
            if (!sent) closeLocked();
        }
    }

    ~Connection() {
        close();
        writer.join();
    }
};

namespace {

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof a.sun_path) throw std::runtime_error("unusable socket path " + path);
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return a;
}

// A text member of a message; "" when it is missing or not a text.
std::string textOf(const nlohmann::json& message, const char* key) {
    const auto it = message.find(key);
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool someoneServes(const sockaddr_un& a) {
    platform::UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return probe && ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

}  // namespace

DeviceService::DeviceService(dev::DeviceRegistry& registry, std::string socketPath, Control control)
    : registry_(registry), path_(std::move(socketPath)), control_(std::move(control)) {}

DeviceService::~DeviceService() { stop(); }

void DeviceService::start() {
    const sockaddr_un a = addressOf(path_);
    struct stat st{};
    if (::lstat(path_.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) throw std::runtime_error(path_ + " exists and is not a socket");
        if (someoneServes(a)) throw std::runtime_error("a device service already serves " + path_);
        ::unlink(path_.c_str());  // left by a service that ended without removing it
    }
    listener_ = platform::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener_) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    // Made inaccessible to others from the start, then opened to the group.
    const mode_t old = ::umask(0177);
    const int bound = ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ::umask(old);
    if (bound != 0) throw std::runtime_error("cannot listen at " + path_ + ": " + std::strerror(errno));
    if (::chmod(path_.c_str(), 0660) != 0 || ::listen(listener_.get(), 16) != 0)
        throw std::runtime_error("cannot listen at " + path_ + ": " + std::strerror(errno));

    subscription_ = registry_.subscribeDevices([this](dev::DeviceEvent e, const dev::TargetInfo& t) {
        if (e == dev::DeviceEvent::Arrived) tellAll({{"op", "arrived"}, {"target", dev::targetToJson(t)}});
        else tellAll({{"op", "removed"}, {"target", t.targetId}});
    });
    acceptor_ = std::thread([this] { acceptLoop(); });
}

void DeviceService::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    subscription_.reset();
    if (listener_) ::shutdown(listener_.get(), SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(connections_);
    }
    for (auto& c : all) c->close();
    for (auto& c : all) c->reader.join();
    if (listener_) ::unlink(path_.c_str());
    listener_.reset();
}

void DeviceService::tellAll(const nlohmann::json& message) {
    std::lock_guard lock(mutex_);
    for (auto& c : connections_)
        if (c->greeted) c->send(message);
}

void DeviceService::acceptLoop() {
    for (;;) {
        platform::UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!fd) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // shut down
        }
        auto c = std::make_shared<Connection>(std::move(fd));
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        std::erase_if(connections_, [](const auto& old) {
            if (!old->done) return false;
            old->reader.join();
            return true;
        });
        connections_.push_back(c);
        c->reader = std::thread([this, c] { serve(c); });
    }
}

void DeviceService::serve(const std::shared_ptr<Connection>& c) {
    auto hello = dev::readFrame(c->fd.get());
    if (hello && textOf(*hello, "op") == "hello" && textOf(*hello, "protocol") == dev::kDeviceServiceProtocol) {
        {
            // Under the mutex, so no arrival is told before the hello or lost after it.
            std::lock_guard lock(mutex_);
            nlohmann::json targets = nlohmann::json::array();
            for (const auto& t : registry_.targets()) targets.push_back(dev::targetToJson(t));
            c->send({{"op", "hello"}, {"protocol", dev::kDeviceServiceProtocol}, {"targets", targets}});
            c->greeted = true;
        }
        while (auto message = dev::readFrame(c->fd.get())) {
            const std::string op = textOf(*message, "op");
            if ((op != "passThrough" && op != "control") || !message->contains("tag")) break;
            c->reap(false);
            auto done = std::make_shared<std::atomic<bool>>(false);
            std::thread t([this, c, done, m = std::move(*message)]() mutable {
                runCommand(c, std::move(m));
                *done = true;
            });
            std::lock_guard lock(c->commandsMutex);
            c->commands.push_back({std::move(t), done});
        }
    }
    c->close();
    {
        std::lock_guard lock(mutex_);
        c->greeted = false;
    }
    c->reap(true);
    c->done = true;
}

void DeviceService::runCommand(const std::shared_ptr<Connection>& c, nlohmann::json request) {
    nlohmann::json answer{{"tag", request.at("tag")}};
    try {
        if (request.at("op") == "control") {
            nlohmann::json asked = request;
            asked.erase("op");
            asked.erase("tag");
            nlohmann::json reply = control_ ? control_(asked) : nlohmann::json{{"error", "no control here"}};
            for (auto& [k, v] : reply.items()) answer[k] = v;
            answer["op"] = "control";
        } else {
            const auto cdb = dev::fromHex(request.at("cdb").get<std::string>());
            const auto direction = dev::directionFromName(request.at("direction").get<std::string>());
            std::vector<uint8_t> data;
            if (direction == dev::DataDirection::ToDevice) data = dev::fromHex(request.at("data").get<std::string>());
            if (direction == dev::DataDirection::FromDevice) {
                // Bounded before anything is allocated for it.
                const auto& length = request.at("length");
                if (dev::wholeNumber<size_t>(length) > dev::kMaxDeviceServiceTransfer)
                    throw std::invalid_argument("transfer length");
                data.resize(dev::wholeNumber<size_t>(length));
            }
            if (data.size() > dev::kMaxDeviceServiceTransfer) throw std::invalid_argument("transfer too long");
            std::vector<uint8_t> sense(std::min<size_t>(dev::wholeNumber(request, "senseLength", size_t{0}), 252));
            dev::PassThroughRequest r{cdb, direction, data, sense, dev::wholeNumber(request, "timeout", 0u)};
            const auto result = registry_.passThrough(dev::wholeNumber<uint64_t>(request.at("target")),
                                                      dev::wholeNumber<uint64_t>(request.at("path")), r);
            answer["op"] = "result";
            answer["status"] = dev::statusName(result.status);
            answer["scsiStatus"] = result.scsiStatus;
            answer["transferred"] = result.transferred;
            if (direction == dev::DataDirection::FromDevice)
                answer["data"] = dev::toHex(std::span(data).first(std::min(result.transferred, data.size())));
            answer["sense"] = dev::toHex(std::span(sense).first(std::min(result.senseLength, sense.size())));
        }
    } catch (const std::exception&) {
        // Not the protocol: that client is done.
        c->close();
        return;
    }
    c->send(answer);
}

}  // namespace testing_support
