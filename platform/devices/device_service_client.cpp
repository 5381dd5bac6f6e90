#include "platform/devices/device_service_client.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "platform/devices/device_service_protocol.h"

namespace platform::devices {
namespace {

// The most one wait for the hello lasts before the clock is read again.
constexpr auto kPollSlice = std::chrono::milliseconds(50);
// The reader's buffer, kept at this size between large answers.
constexpr size_t kInboxSize = 1 << 16;
constexpr uint64_t kSocketEvent = 0, kWatcherCall = 1;

// Reads INTO whole from FD, a blocking socket, by DEADLINE on CLOCK; false at
// the end of the stream, on an error, or (TIMEDOUT set) past the deadline.
bool readBy(int fd, std::span<uint8_t> into, std::chrono::steady_clock::time_point deadline, platform::Clock& clock,
            bool& timedOut) {
    for (size_t done = 0; done < into.size();) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.now());
        if (left.count() <= 0) {
            timedOut = true;
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min(left, kPollSlice).count()));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        const ssize_t got = ::recv(fd, into.data() + done, into.size() - done, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

// The service's hello (or refusal): its header, read exactly (the news behind
// it stay in the socket); nothing when none came by DEADLINE.
std::optional<nlohmann::json> readHello(int fd, std::chrono::steady_clock::time_point deadline, platform::Clock& clock,
                                        bool& timedOut) {
    uint8_t head[4];
    if (!readBy(fd, head, deadline, clock, timedOut)) return std::nullopt;
    const size_t size = size_t{head[0]} | size_t{head[1]} << 8 | size_t{head[2]} << 16 | size_t{head[3]} << 24;
    if (size > kMaxDeviceServiceFrame) return std::nullopt;
    std::string text(size, '\0');
    if (!readBy(fd, {reinterpret_cast<uint8_t*>(text.data()), size}, deadline, clock, timedOut)) return std::nullopt;
    return parseHeader(text);
}

}  // namespace

std::shared_ptr<DeviceServiceClient> DeviceServiceClient::connect(DeviceRegistry& registry, const std::string& path,
                                                                  std::string* error, platform::Clock& clock) {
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
    bool timedOut = false;
    auto hello = readHello(fd.get(), clock.now() + kHelloTimeout, clock, timedOut);
    if (timedOut)
        return fail("the device service at " + path + " did not answer within " +
                    std::to_string(kHelloTimeout.count()) + " s");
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
    if (!client->startWatcher()) {
        client->close();
        return fail(std::string("no thread or descriptor to hear the device service with: ") + std::strerror(errno));
    }
    return client;
}

DeviceServiceClient::DeviceServiceClient(DeviceRegistry& registry, UniqueFd socket)
    : registry_(registry), socket_(std::move(socket)) {}

DeviceServiceClient::~DeviceServiceClient() { close(); }

bool DeviceServiceClient::startWatcher() {
    epoll_ = UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
    watcherCall_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!epoll_ || !watcherCall_) return false;
    // Edge-triggered: the watcher hears each arrival once, also while a
    // caller reads (the caller then takes in what came before it stops).
    epoll_event e{};
    e.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    e.data.u64 = kSocketEvent;
    if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, socket_.get(), &e) != 0) return false;
    e.events = EPOLLIN;
    e.data.u64 = kWatcherCall;
    if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, watcherCall_.get(), &e) != 0) return false;
    in_.resize(kInboxSize);
    try {
        watcher_ = std::thread([raw = this] { raw->watch(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void DeviceServiceClient::close() {
    ::shutdown(socket_.get(), SHUT_RDWR);
    if (watcher_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            broken_ = true;
        }
        const uint64_t one = 1;
        (void)!::write(watcherCall_.get(), &one, sizeof one);
        if (watcher_.get_id() == std::this_thread::get_id()) watcher_.detach();
        else watcher_.join();
    } else {
        // Never started (a failed connect): take the targets back here.
        std::map<uint64_t, uint64_t> gone;
        {
            std::lock_guard lock(mutex_);
            open_ = false;
            gone.swap(localTarget_);
            byPathName_.clear();
            byLocalPath_.clear();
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
    std::vector<uint64_t> servicePaths;
    {
        // Known before it is published: a listener told of the arrival may send at once.
        std::lock_guard lock(mutex_);
        for (const auto& p : target.paths) {
            byPathName_[p.name] = {serviceId, p.pathId};
            servicePaths.push_back(p.pathId);
        }
    }
    const TargetInfo local = registry_.publish(std::move(target), backend_);
    std::lock_guard lock(mutex_);
    localTarget_[serviceId] = local.targetId;
    for (size_t i = 0; i < local.paths.size() && i < servicePaths.size(); ++i)
        byLocalPath_[{local.targetId, local.paths[i].pathId}] = {serviceId, servicePaths[i]};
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
        std::erase_if(byLocalPath_, [&](const auto& p) { return p.second.target == serviceTarget; });
    }
    registry_.withdraw(local);
}

// Hears the socket while no caller reads it, applies the news and, once the
// stream is broken or closed, takes the service's targets back.
void DeviceServiceClient::watch() {
    for (;;) {
        epoll_event events[2];
        const int n = ::epoll_wait(epoll_.get(), events, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        bool socketEvent = false;
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u64 == kSocketEvent) socketEvent = true;
            else {
                uint64_t count;
                (void)!::read(watcherCall_.get(), &count, sizeof count);
            }
        }
        runNews();
        std::unique_lock lock(mutex_);
        if (broken_) break;
        if (!socketEvent) continue;
        if (reading_) {
            arrivedWhileRead_ = true;  // the reader takes it in before it stops
            continue;
        }
        reading_ = true;
        lock.unlock();
        const bool ok = drain();
        lock.lock();
        if (!ok) broken(lock);
        stopReading(lock);
        if (broken_) break;
        lock.unlock();
        runNews();
    }
    gone();
}

void DeviceServiceClient::gone() {
    std::map<uint64_t, uint64_t> gone;
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        broken_ = true;
        gone.swap(localTarget_);
        byPathName_.clear();
        byLocalPath_.clear();
        news_.clear();
        for (auto& [tag, waiter] : waiting_) waiter->woken.notify_one();
        waiting_.clear();
    }
    for (auto [service, local] : gone) registry_.withdraw(local);
}

void DeviceServiceClient::runNews() {
    for (;;) {
        nlohmann::json item;
        {
            std::lock_guard lock(mutex_);
            if (news_.empty() || broken_) return;
            item = std::move(news_.front());
            news_.pop_front();
        }
        // Checked when read: neither throws on what the reader let through.
        try {
            if (item.at("op") == "arrived") arrived(item.at("target"));
            else removed(*countMember(item, "target", UINT64_MAX));
        } catch (const std::exception&) {
            std::unique_lock lock(mutex_);
            broken(lock);
            return;
        }
    }
}

void DeviceServiceClient::broken(std::unique_lock<std::mutex>&) {
    broken_ = true;
    ::shutdown(socket_.get(), SHUT_RDWR);
    const uint64_t one = 1;
    (void)!::write(watcherCall_.get(), &one, sizeof one);
}

void DeviceServiceClient::stopReading(std::unique_lock<std::mutex>& lock) {
    while (arrivedWhileRead_ && !broken_) {
        arrivedWhileRead_ = false;
        lock.unlock();
        const bool ok = drain();
        lock.lock();
        if (!ok) broken(lock);
    }
    arrivedWhileRead_ = false;
    reading_ = false;
    // The next caller still waiting for its answer reads on.
    if (!broken_ && !waiting_.empty()) waiting_.begin()->second->woken.notify_one();
}

bool DeviceServiceClient::readUntil(Waiter* own) {
    while (!own->answered)
        if (takeFrame(true) == Got::Broken) return false;
    return true;
}

bool DeviceServiceClient::drain() {
    for (;;) {
        const Got got = takeFrame(false);
        if (got == Got::NotYet) return true;
        if (got == Got::Broken) return false;
    }
}

DeviceServiceClient::Got DeviceServiceClient::fill(size_t need, bool blocking) {
    if (inAt_ == inEnd_) {
        inAt_ = inEnd_ = 0;
        if (in_.size() > kInboxSize) {
            in_.resize(kInboxSize);
            in_.shrink_to_fit();
        }
    }
    while (inEnd_ - inAt_ < need) {
        if (in_.size() - inAt_ < need) {
            std::memmove(in_.data(), in_.data() + inAt_, inEnd_ - inAt_);
            inEnd_ -= inAt_;
            inAt_ = 0;
            if (in_.size() < need) in_.resize(need);
        }
        const ssize_t got = ::recv(socket_.get(), in_.data() + inEnd_, in_.size() - inEnd_, blocking ? 0 : MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && !blocking && (errno == EAGAIN || errno == EWOULDBLOCK)) return Got::NotYet;
        if (got <= 0) return Got::Broken;
        inEnd_ += static_cast<size_t>(got);
    }
    return Got::Frame;
}

bool DeviceServiceClient::takeBytes(std::span<uint8_t> into) {
    const size_t buffered = std::min(into.size(), inEnd_ - inAt_);
    if (buffered) std::memcpy(into.data(), in_.data() + inAt_, buffered);
    inAt_ += buffered;
    return readBytes(socket_.get(), into.subspan(buffered));
}

bool DeviceServiceClient::skipBytes(size_t count) {
    const size_t buffered = std::min(count, inEnd_ - inAt_);
    inAt_ += buffered;
    uint8_t scratch[4096];
    for (size_t left = count - buffered; left > 0;) {
        const size_t n = std::min(left, sizeof scratch);
        if (!readBytes(socket_.get(), {scratch, n})) return false;
        left -= n;
    }
    return true;
}

// One frame: an answer goes to its caller, news to the watcher. Without
// BLOCKING, a frame not whole yet stays where it is.
DeviceServiceClient::Got DeviceServiceClient::takeFrame(bool blocking) {
    if (const Got got = fill(4, blocking); got != Got::Frame) return got;
    const uint8_t* head = in_.data() + inAt_;
    const size_t length = size_t{head[0]} | size_t{head[1]} << 8 | size_t{head[2]} << 16 | size_t{head[3]} << 24;
    if (length > kMaxDeviceServiceFrame) return Got::Broken;
    if (const Got got = fill(4 + length, blocking); got != Got::Frame) return got;
    auto header = parseHeader({reinterpret_cast<const char*>(in_.data() + inAt_ + 4), length});
    if (!header) return Got::Broken;
    const auto bytes = frameBytes(*header);
    if (!bytes) return Got::Broken;
    if (!blocking)
        if (const Got got = fill(4 + length + *bytes, false); got != Got::Frame) return got;
    inAt_ += 4 + length;
    try {
        const std::string op = header->value("op", "");
        if (op == "result" || op == "control") return takeAnswer(*header, *bytes) ? Got::Frame : Got::Broken;
        if (*bytes != 0) return Got::Broken;  // news carries no bytes
        if (op == "arrived") (void)targetFromJson(header->at("target"));
        else if (op != "removed") return Got::Frame;
        else if (!countMember(*header, "target", UINT64_MAX)) return Got::Broken;
        std::lock_guard lock(mutex_);
        news_.push_back(std::move(*header));
    } catch (const std::exception&) {
        return Got::Broken;  // a service that does not speak the protocol is no service
    }
    const uint64_t one = 1;
    (void)!::write(watcherCall_.get(), &one, sizeof one);
    return Got::Frame;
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

    if (!waiter || !waiter->request) {
        if (!skipBytes(bytes)) return false;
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
    if (!takeBytes(r.data.first(data)) || !skipBytes(sent - data)) return false;
    result.transferred = data;
    result.senseLength = std::min(*senseLength, r.sense.size());
    if (!takeBytes(r.sense.first(result.senseLength)) || !skipBytes(*senseLength - result.senseLength)) return false;
    release.answered = true;
    return true;
}

bool DeviceServiceClient::exchange(uint64_t tag, const std::string& frame, Waiter& waiter) {
    std::unique_lock lock(mutex_);
    if (!open_ || broken_) return false;
    waiting_[tag] = &waiter;
    // Reading from before the frame leaves: the answer finds its caller reading.
    bool reader = !reading_;
    reading_ = true;
    lock.unlock();
    bool sent;
    {
        std::lock_guard write(writeMutex_);
        sent = sendFrame(socket_.get(), frame);
    }
    lock.lock();
    if (!sent) {
        // The reader may be filling it already; otherwise it never will.
        waiting_.erase(tag);
        broken(lock);
    }
    for (;;) {
        if (waiter.answered) break;
        if (!waiter.filling && !waiting_.count(tag)) break;  // the service is gone
        if (reader) {
            if (!broken_) {
                lock.unlock();
                const bool ok = readUntil(&waiter);
                lock.lock();
                if (!ok) broken(lock);
            }
            reader = false;
            stopReading(lock);
            continue;
        }
        if (!reading_ && !broken_) {
            reader = reading_ = true;
            continue;
        }
        waiter.woken.wait(lock);
    }
    if (reader) stopReading(lock);
    return waiter.answered;
}

std::optional<nlohmann::json> DeviceServiceClient::control(nlohmann::json request) {
    uint64_t tag;
    {
        std::lock_guard lock(mutex_);
        tag = nextTag_++;
    }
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
    Remote remote{};
    uint64_t tag;
    bool known;
    {
        std::lock_guard lock(mutex_);
        tag = nextTag_++;
        auto it = byLocalPath_.find({targetId, pathId});
        known = it != byLocalPath_.end();
        if (known) remote = it->second;
    }
    if (!known) {
        // Not published yet (a listener told of the arrival sends at once): by its path's name.
        const auto target = registry_.target(targetId);
        if (!target) return {TaskStatus::DeviceGone, 0, 0, 0};
        auto path = std::find_if(target->paths.begin(), target->paths.end(), [&](const auto& p) { return p.pathId == pathId; });
        if (path == target->paths.end()) return {TaskStatus::DeviceGone, 0, 0, 0};
        std::lock_guard lock(mutex_);
        auto it = byPathName_.find(path->name);
        if (it == byPathName_.end()) return {TaskStatus::DeviceGone, 0, 0, 0};
        remote = it->second;
    }
    FlatHeader header;
    header.name("op", "passThrough")
        .count("tag", tag)
        .count("target", remote.target)
        .count("path", remote.path)
        .count("cdbLength", request.cdb.size())
        .name("direction", directionName(request.direction))
        .count("senseLength", request.sense.size())
        .count("timeout", request.timeoutSeconds);
    if (request.direction == DataDirection::FromDevice) header.count("length", request.data.size());
    const std::span<const uint8_t> out =
        request.direction == DataDirection::ToDevice ? std::span<const uint8_t>(request.data) : std::span<const uint8_t>();
    Waiter waiter;
    waiter.request = &request;
    if (!exchange(tag, header.frame(request.cdb, out), waiter)) return {TaskStatus::DeviceGone, 0, 0, 0};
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
