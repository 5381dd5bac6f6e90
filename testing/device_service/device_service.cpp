#include "testing/device_service/device_service.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <cstring>
#include <stdexcept>

#include "platform/devices/device_service_protocol.h"

namespace testing_support {

namespace dev = platform::devices;

struct DeviceService::Connection {
    platform::UniqueFd fd;
    std::mutex write;
    bool greeted = false;  // under the service's mutex
    std::thread reader;
    std::atomic<bool> done{false};  // the reader has ended
    std::mutex commandsMutex;
    struct Command {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Command> commands;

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

    bool send(const nlohmann::json& message) {
        std::lock_guard lock(write);
        return dev::writeFrame(fd.get(), message);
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
    for (auto& c : all) ::shutdown(c->fd.get(), SHUT_RDWR);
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
        auto c = std::make_shared<Connection>();
        c->fd = std::move(fd);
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
    if (hello && hello->value("op", "") == "hello" && hello->value("protocol", "") == dev::kDeviceServiceProtocol) {
        {
            // Under the mutex, so no arrival is told before the hello or lost after it.
            std::lock_guard lock(mutex_);
            nlohmann::json targets = nlohmann::json::array();
            for (const auto& t : registry_.targets()) targets.push_back(dev::targetToJson(t));
            c->send({{"op", "hello"}, {"protocol", dev::kDeviceServiceProtocol}, {"targets", targets}});
            c->greeted = true;
        }
        while (auto message = dev::readFrame(c->fd.get())) {
            const std::string op = message->value("op", "");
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
    ::shutdown(c->fd.get(), SHUT_RDWR);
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
            if (direction == dev::DataDirection::FromDevice) data.resize(request.at("length").get<size_t>());
            if (data.size() > dev::kMaxDeviceServiceFrame / 2) throw std::invalid_argument("transfer too long");
            std::vector<uint8_t> sense(std::min<size_t>(request.value("senseLength", size_t{0}), 252));
            dev::PassThroughRequest r{cdb, direction, data, sense, request.value("timeout", 0u)};
            const auto result = registry_.passThrough(request.at("target").get<uint64_t>(),
                                                      request.at("path").get<uint64_t>(), r);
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
        ::shutdown(c->fd.get(), SHUT_RDWR);
        return;
    }
    c->send(answer);
}

}  // namespace testing_support
