#include "platform/devices/device_service_client.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>

#include "platform/devices/device_service_protocol.h"

namespace platform::devices {

std::shared_ptr<DeviceServiceClient> DeviceServiceClient::connect(DeviceRegistry& registry, const std::string& path,
                                                                  std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return nullptr;
    };
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return fail("unusable socket path " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fail(std::string("socket: ") + std::strerror(errno));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail("cannot connect to " + path + ": " + std::strerror(errno));
    if (!writeFrame(fd.get(), {{"op", "hello"}, {"protocol", kDeviceServiceProtocol}}))
        return fail("the device service at " + path + " went away");
    auto hello = readFrame(fd.get());
    if (!hello || hello->value("op", "") != "hello" || hello->value("protocol", "") != kDeviceServiceProtocol ||
        !hello->contains("targets") || !hello->at("targets").is_array())
        return fail("no device service answers at " + path);

    std::shared_ptr<DeviceServiceClient> client(new DeviceServiceClient(registry, std::move(fd)));
    client->backend_->client = client;
    try {
        for (const auto& t : hello->at("targets")) client->arrived(t);
    } catch (const std::exception& e) {
        client->close();
        return fail(std::string("the device service sent a bad target: ") + e.what());
    }
    client->reader_ = std::thread([raw = client.get()] { raw->readLoop(); });
    return client;
}

DeviceServiceClient::DeviceServiceClient(DeviceRegistry& registry, UniqueFd socket)
    : registry_(registry), socket_(std::move(socket)) {}

DeviceServiceClient::~DeviceServiceClient() { close(); }

void DeviceServiceClient::close() {
    ::shutdown(socket_.get(), SHUT_RDWR);
    if (reader_.joinable()) {
        if (reader_.get_id() == std::this_thread::get_id()) reader_.detach();
        else reader_.join();
    } else {
        // Never started (a failed connect): take the targets back here.
        std::map<uint64_t, uint64_t> gone;
        {
            std::lock_guard lock(mutex_);
            open_ = false;
            gone.swap(localTarget_);
            byPathName_.clear();
        }
        for (auto [service, local] : gone) registry_.withdraw(local);
    }
}

bool DeviceServiceClient::connected() const {
    std::lock_guard lock(mutex_);
    return open_;
}

void DeviceServiceClient::arrived(const nlohmann::json& j) {
    TargetInfo target = targetFromJson(j);
    const uint64_t serviceId = target.targetId;
    {
        // Known before it is published: a listener told of the arrival may send at once.
        std::lock_guard lock(mutex_);
        for (const auto& p : target.paths) byPathName_[p.name] = {serviceId, p.pathId};
    }
    const TargetInfo local = registry_.publish(std::move(target), backend_);
    std::lock_guard lock(mutex_);
    localTarget_[serviceId] = local.targetId;
}

void DeviceServiceClient::removed(uint64_t serviceTarget) {
    uint64_t local = 0;
    {
        std::lock_guard lock(mutex_);
        auto it = localTarget_.find(serviceTarget);
        if (it == localTarget_.end()) return;
        local = it->second;
        localTarget_.erase(it);
        std::erase_if(byPathName_, [&](const auto& p) { return p.second.target == serviceTarget; });
    }
    registry_.withdraw(local);
}

void DeviceServiceClient::readLoop() {
    while (auto message = readFrame(socket_.get())) {
        try {
            const std::string op = message->value("op", "");
            if (op == "result" || op == "control") {
                std::lock_guard lock(mutex_);
                auto it = answers_.find(wholeNumber<uint64_t>(message->at("tag")));
                if (it != answers_.end()) it->second = std::move(*message);
                answered_.notify_all();
            } else if (op == "arrived") {
                arrived(message->at("target"));
            } else if (op == "removed") {
                removed(wholeNumber<uint64_t>(message->at("target")));
            }
        } catch (const std::exception&) {
            break;  // a service that does not speak the protocol is no service
        }
    }
    std::map<uint64_t, uint64_t> gone;
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        gone.swap(localTarget_);
        byPathName_.clear();
        answered_.notify_all();
    }
    for (auto [service, local] : gone) registry_.withdraw(local);
}

std::optional<nlohmann::json> DeviceServiceClient::exchange(nlohmann::json request) {
    uint64_t tag;
    {
        std::lock_guard lock(mutex_);
        if (!open_) return std::nullopt;
        tag = nextTag_++;
        answers_[tag] = std::nullopt;
    }
    request["tag"] = tag;
    bool sent;
    {
        std::lock_guard write(writeMutex_);
        sent = writeFrame(socket_.get(), request);
    }
    std::unique_lock lock(mutex_);
    if (sent) answered_.wait(lock, [&] { return answers_[tag].has_value() || !open_; });
    auto answer = std::move(answers_[tag]);
    answers_.erase(tag);
    return answer;
}

std::optional<nlohmann::json> DeviceServiceClient::control(nlohmann::json request) {
    request["op"] = "control";
    return exchange(std::move(request));
}

PassThroughResult DeviceServiceClient::passThrough(uint64_t targetId, uint64_t pathId,
                                                   const PassThroughRequest& request) {
    // More than one message carries is refused here: the service would end
    // the connection, and every device with it.
    if (request.data.size() > kMaxDeviceServiceTransfer) return {TaskStatus::Failed, 0, 0, 0};
    const auto target = registry_.target(targetId);
    if (!target) return {TaskStatus::DeviceGone, 0, 0, 0};
    auto path = std::find_if(target->paths.begin(), target->paths.end(), [&](const auto& p) { return p.pathId == pathId; });
    if (path == target->paths.end()) return {TaskStatus::DeviceGone, 0, 0, 0};
    Remote remote;
    {
        std::lock_guard lock(mutex_);
        auto it = byPathName_.find(path->name);
        if (it == byPathName_.end()) return {TaskStatus::DeviceGone, 0, 0, 0};
        remote = it->second;
    }
    nlohmann::json message{{"op", "passThrough"},
                           {"target", remote.target},
                           {"path", remote.path},
                           {"cdb", toHex(request.cdb)},
                           {"direction", directionName(request.direction)},
                           {"senseLength", request.sense.size()},
                           {"timeout", request.timeoutSeconds}};
    if (request.direction == DataDirection::ToDevice) message["data"] = toHex(request.data);
    if (request.direction == DataDirection::FromDevice) message["length"] = request.data.size();
    auto answer = exchange(std::move(message));
    if (!answer) return {TaskStatus::DeviceGone, 0, 0, 0};
    try {
        PassThroughResult result;
        result.status = statusFromName(answer->at("status").get<std::string>());
        result.scsiStatus = wholeNumber<uint8_t>(answer->at("scsiStatus"));
        const auto data = fromHex(answer->value("data", ""));
        const auto sense = fromHex(answer->value("sense", ""));
        if (request.direction == DataDirection::FromDevice) {
            result.transferred = std::min(data.size(), request.data.size());
            std::copy_n(data.begin(), result.transferred, request.data.begin());
        }
        result.senseLength = std::min(sense.size(), request.sense.size());
        std::copy_n(sense.begin(), result.senseLength, request.sense.begin());
        return result;
    } catch (const std::exception&) {
        return {TaskStatus::Failed, 0, 0, 0};
    }
}

PassThroughResult DeviceServiceClient::Backend::passThrough(uint64_t targetId, uint64_t pathId,
                                                            const PassThroughRequest& request) {
    auto c = client.lock();
    return c ? c->passThrough(targetId, pathId, request) : PassThroughResult{TaskStatus::DeviceGone, 0, 0, 0};
}

void attachDeviceService(DeviceRegistry& registry) {
    const std::string path = deviceServicePath();
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return;
    // Kept for the process's life, as the registry is, and never taken down at
    // its exit: listeners that the removals would run may be gone by then.
    static auto* client = new std::shared_ptr<DeviceServiceClient>(DeviceServiceClient::connect(registry, path));
    (void)client;
}

}  // namespace platform::devices
