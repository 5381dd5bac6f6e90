#include "platform/devices/device_service_client.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cstdint>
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
    // A service that refuses this client may have said why and closed before the hello is written.
    const bool greeted = writeFrame(fd.get(), {{"op", "hello"}, {"protocol", kDeviceServiceProtocol}});
    auto hello = readHeader(fd.get());
    if (!hello && !greeted) return fail("the device service at " + path + " went away");
    if (!hello) return fail("no device service answers at " + path);
    const auto protocol = hello->find("protocol");
    const std::string theirs = protocol != hello->end() && protocol->is_string() ? protocol->get<std::string>() : "";
    const auto op = hello->find("op");
    if (op != hello->end() && *op == "refused") {
        const auto why = hello->find("error");
        return fail("the device service at " + path + " refused this client: " +
                    (why != hello->end() && why->is_string() ? why->get<std::string>() : std::string("no reason given")));
    }
    if (theirs != kDeviceServiceProtocol)
        return fail("the device service at " + path + " speaks " + (theirs.empty() ? "no known protocol" : theirs) +
                    ", this client " + kDeviceServiceProtocol);
    if (op == hello->end() || *op != "hello" || !hello->contains("targets") || !hello->at("targets").is_array() ||
        frameBytes(*hello) != size_t{0})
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
    while (auto header = readHeader(socket_.get())) {
        try {
            const auto bytes = frameBytes(*header);
            if (!bytes) break;
            const std::string op = header->value("op", "");
            if (op == "result" || op == "control") {
                if (!takeAnswer(*header, *bytes)) break;
                continue;
            }
            if (*bytes != 0) break;  // news carries no bytes
            if (op == "arrived") arrived(header->at("target"));
            else if (op == "removed") {
                const auto target = countMember(*header, "target", UINT64_MAX);
                if (!target) break;
                removed(*target);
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
        for (auto& [tag, waiter] : waiting_) waiter->woken.notify_one();
        waiting_.clear();
    }
    for (auto [service, local] : gone) registry_.withdraw(local);
}

bool DeviceServiceClient::takeAnswer(const nlohmann::json& header, size_t bytes) {
    const auto tag = countMember(header, "tag", UINT64_MAX);
    if (!tag) return false;
    Waiter* waiter = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto it = waiting_.find(*tag);
        if (it != waiting_.end()) {
            waiter = it->second;
            waiting_.erase(it);
            waiter->filling = true;
        }
    }
    // Whatever happens below, the waiter is let go.
    struct Release {
        DeviceServiceClient& client;
        Waiter* waiter;
        bool answered = false;
        ~Release() {
            if (!waiter) return;
            std::lock_guard lock(client.mutex_);
            waiter->filling = false;
            waiter->answered = answered;
            waiter->woken.notify_one();
        }
    } release{*this, waiter};

    auto skip = [&](size_t count) {
        uint8_t scratch[4096];
        for (size_t left = count; left > 0;) {
            const size_t n = std::min(left, sizeof scratch);
            if (!readBytes(socket_.get(), {scratch, n})) return false;
            left -= n;
        }
        return true;
    };
    if (!waiter || !waiter->request) {
        if (!skip(bytes)) return false;
        if (waiter) waiter->control = header, release.answered = true;
        return true;
    }
    // The bytes: the data read, then the sense data.
    const auto senseLength = countMember(header, "senseLength", bytes);
    const auto scsiStatus = countMember(header, "scsiStatus", 0xFF);
    const auto status = header.find("status");
    if (!senseLength || !scsiStatus || status == header.end() || !status->is_string()) return false;
    const PassThroughRequest& r = *waiter->request;
    PassThroughResult& result = waiter->result;
    result.status = statusFromName(status->get<std::string>());
    result.scsiStatus = static_cast<uint8_t>(*scsiStatus);
    const size_t sent = bytes - *senseLength;
    const size_t data = r.direction == DataDirection::FromDevice ? std::min(sent, r.data.size()) : 0;
    if (!readBytes(socket_.get(), r.data.first(data)) || !skip(sent - data)) return false;
    result.transferred = data;
    result.senseLength = std::min(*senseLength, r.sense.size());
    if (!readBytes(socket_.get(), r.sense.first(result.senseLength)) || !skip(*senseLength - result.senseLength))
        return false;
    release.answered = true;
    return true;
}

uint64_t DeviceServiceClient::newTag() {
    std::lock_guard lock(mutex_);
    return nextTag_++;
}

bool DeviceServiceClient::exchange(uint64_t tag, const std::string& frame, Waiter& waiter) {
    {
        std::lock_guard lock(mutex_);
        if (!open_) return false;
        waiting_[tag] = &waiter;
    }
    bool sent;
    {
        std::lock_guard write(writeMutex_);
        sent = sendFrame(socket_.get(), frame);
    }
    std::unique_lock lock(mutex_);
    if (!sent) {
        // The reader may be filling it already; otherwise it never will.
        if (waiting_.erase(tag)) return false;
    }
    // Answered, or the service gone and the reader done with the buffers.
    waiter.woken.wait(lock, [&] { return waiter.answered || (!waiter.filling && !waiting_.count(tag)); });
    return waiter.answered;
}

std::optional<nlohmann::json> DeviceServiceClient::control(nlohmann::json request) {
    const uint64_t tag = newTag();
    request["op"] = "control";
    request["tag"] = tag;
    request.erase("bytes");
    Waiter waiter;
    if (!exchange(tag, encodeFrame(std::move(request)), waiter)) return std::nullopt;
    return std::move(waiter.control);
}

PassThroughResult DeviceServiceClient::passThrough(uint64_t targetId, uint64_t pathId,
                                                   const PassThroughRequest& request) {
    // More than one message carries is refused here: the service would end
    // the connection, and every device with it.
    if (request.data.size() > kMaxDeviceServiceTransfer || request.cdb.size() > 256 || request.sense.size() > 252)
        return {TaskStatus::Failed, 0, 0, 0};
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
    const uint64_t tag = newTag();
    nlohmann::json header{{"op", "passThrough"},
                          {"tag", tag},
                          {"target", remote.target},
                          {"path", remote.path},
                          {"cdbLength", request.cdb.size()},
                          {"direction", directionName(request.direction)},
                          {"senseLength", request.sense.size()},
                          {"timeout", request.timeoutSeconds}};
    if (request.direction == DataDirection::FromDevice) header["length"] = request.data.size();
    const std::span<const uint8_t> out =
        request.direction == DataDirection::ToDevice ? std::span<const uint8_t>(request.data) : std::span<const uint8_t>();
    Waiter waiter;
    waiter.request = &request;
    if (!exchange(tag, encodeFrame(std::move(header), request.cdb, out), waiter)) return {TaskStatus::DeviceGone, 0, 0, 0};
    return waiter.result;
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
