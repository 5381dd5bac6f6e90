#include "testing/device_service/device_service.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/devices/device_service_protocol.h"

namespace testing_support {

namespace dev = platform::devices;

namespace {

constexpr uint64_t kListenerId = 0;
constexpr uint64_t kWakeId = 1;
// Answers a client has not read, at most; past it the client is cut off.
constexpr size_t kMaxBacklog = 4 * (dev::kMaxDeviceServiceFrame + dev::kMaxDeviceServiceBytes);
// What one turn reads from one client before the others get theirs.
constexpr size_t kMostReadPerTurn = 1 << 20;
constexpr size_t kMostCdb = 256;
constexpr size_t kMostSense = 252;
constexpr int kMostWaitMs = 1000;
constexpr const char* kNoDescriptor = "the device service has no descriptor left for another client";  // between sweeps for unfinished frames, when nothing happens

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

std::string refusal(const std::string& why) {
    return dev::encodeFrame({{"op", "refused"}, {"protocol", dev::kDeviceServiceProtocol}, {"error", why}});
}

// Not the protocol: the connection ends.
struct ProtocolError {};

uint64_t required(const nlohmann::json& m, const char* key, uint64_t most) {
    if (auto v = dev::countMember(m, key, most)) return *v;
    throw ProtocolError{};
}

uint64_t optional(const nlohmann::json& m, const char* key, uint64_t most) {
    return m.contains(key) ? required(m, key, most) : 0;
}

}  // namespace

struct DeviceService::Connection {
    Connection(platform::UniqueFd socket, uint64_t number) : fd(std::move(socket)), id(number) {}

    platform::UniqueFd fd;
    const uint64_t id;

    // Input: whoever holds inputMutex.
    std::mutex inputMutex;
    std::string in;
    size_t inAt = 0;  // taken so far
    std::optional<nlohmann::json> header;  // of the frame under way
    size_t headerLength = 0, bytes = 0;
    bool helloDone = false;
    bool frameBegun = true;  // the hello is due from the start
    std::chrono::steady_clock::time_point frameSince;

    bool greeted = false;  // under the service's mutex

    // Output: any worker, under outMutex.
    std::mutex outMutex;
    std::string out;
    size_t outAt = 0;
    bool closed = false;

    void closeLocked() {
        if (closed) return;
        closed = true;
        ::shutdown(fd.get(), SHUT_RDWR);  // a worker hears of it and drops it
    }
    void close() {
        std::lock_guard lock(outMutex);
        closeLocked();
    }
};

DeviceService::DeviceService(dev::DeviceRegistry& registry, std::string socketPath, Control control)
    : DeviceService(registry, std::move(socketPath), std::move(control), Limits{}) {}

DeviceService::DeviceService(dev::DeviceRegistry& registry, std::string socketPath, Control control, Limits limits,
                             platform::Clock& clock)
    : registry_(registry), path_(std::move(socketPath)), control_(std::move(control)), limits_(limits), clock_(clock) {}

DeviceService::~DeviceService() { stop(); }

void DeviceService::start() {
    const sockaddr_un a = addressOf(path_);
    struct stat st{};
    if (::lstat(path_.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) throw std::runtime_error(path_ + " exists and is not a socket");
        if (someoneServes(a)) throw std::runtime_error("a device service already serves " + path_);
        ::unlink(path_.c_str());  // left by a service that ended without removing it
    }
    listener_ = platform::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener_) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    // Made inaccessible to others from the start, then opened to the group.
    const mode_t old = ::umask(0177);
    const int bound = ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ::umask(old);
    if (bound != 0) throw std::runtime_error("cannot listen at " + path_ + ": " + std::strerror(errno));
    if (::chmod(path_.c_str(), 0660) != 0 || ::listen(listener_.get(), 128) != 0)
        throw std::runtime_error("cannot listen at " + path_ + ": " + std::strerror(errno));

    epoll_ = platform::UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
    wake_ = platform::UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    reserve_ = platform::UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!epoll_ || !wake_) throw std::runtime_error(std::string("epoll: ") + std::strerror(errno));
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.u64 = kListenerId;
    if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, listener_.get(), &ev) != 0)
        throw std::runtime_error(std::string("epoll: ") + std::strerror(errno));
    ev.events = EPOLLIN;
    ev.data.u64 = kWakeId;
    if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, wake_.get(), &ev) != 0)
        throw std::runtime_error(std::string("epoll: ") + std::strerror(errno));
    nextSweep_ = clock_.now() + limits_.frameDeadline / 4;
    // Made now: with no descriptor left even a JSON text may not be made safely.
    noDescriptor_ = refusal(kNoDescriptor);
    noMemory_ = refusal("the device service has no memory for another client");

    subscription_ = registry_.subscribeDevices([this](dev::DeviceEvent e, const dev::TargetInfo& t) {
        if (e == dev::DeviceEvent::Arrived) tellAll({{"op", "arrived"}, {"target", dev::targetToJson(t)}});
        else tellAll({{"op", "removed"}, {"target", t.targetId}});
    });
    // Threads are made here, once; one that cannot be made leaves the others.
    for (size_t i = 0; i < std::max<size_t>(limits_.workers, 1); ++i) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            if (workers_.empty()) {
                stop();
                throw std::runtime_error("no thread to serve devices with");
            }
            break;
        }
    }
}

void DeviceService::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    subscription_.reset();
    if (wake_) {
        const uint64_t one = 1;
        (void)!::write(wake_.get(), &one, sizeof one);
    }
    for (auto& w : workers_) w.join();
    workers_.clear();
    std::map<uint64_t, ConnectionPtr> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(connections_);
    }
    for (auto& [id, c] : all) c->close();
    all.clear();
    if (listener_) ::unlink(path_.c_str());
    listener_.reset();
    epoll_.reset();
    wake_.reset();
}

size_t DeviceService::clientCount() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}

void DeviceService::tellAll(const nlohmann::json& message) {
    const std::string frame = dev::encodeFrame(message);
    std::lock_guard lock(mutex_);
    for (auto& [id, c] : connections_)
        if (c->greeted) send(c, frame);
}

// Every worker waits on the sockets at once; each socket is armed for one
// event at a time, so the event goes to one worker, which takes in what that
// client sent, arms the socket again (its next frames may go to another
// worker) and runs the commands it found, so an answer needs no hand-off.
void DeviceService::work() {
    std::vector<Job> found;
    for (;;) {
        epoll_event event{};
        const int n = ::epoll_wait(epoll_.get(), &event, 1, kMostWaitMs);
        maybeSweep();
        if (n != 1) continue;
        if (event.data.u64 == kWakeId) return;  // stopping: the wake-up stays readable for all
        if (event.data.u64 == kListenerId) {
            acceptAll();
            armListener();
            continue;
        }
        found.clear();
        serve(event, found);
        for (auto& job : found) runCommand(job);
    }
}

// Unfinished frames are swept now and then, by one worker at a time.
void DeviceService::maybeSweep() {
    std::unique_lock sweeping(sweepMutex_, std::try_to_lock);
    if (sweeping && clock_.now() >= nextSweep_) sweep();
}

void DeviceService::armListener() {
    std::lock_guard lock(mutex_);
    epoll_event e{};
    e.events = listenerPaused_ ? 0u : uint32_t{EPOLLIN | EPOLLONESHOT};
    e.data.u64 = kListenerId;
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, listener_.get(), &e);
}

void DeviceService::serve(const epoll_event& event, std::vector<Job>& jobs) {
    ConnectionPtr c;
    {
        std::lock_guard lock(mutex_);
        auto it = connections_.find(event.data.u64);
        if (it == connections_.end()) return;
        c = it->second;
    }
    if (event.events & EPOLLOUT) flush(c);
    if (event.events & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP)) {
        // Busy: whoever holds it arms the socket again when done.
        if (!c->inputMutex.try_lock()) return;
        takeIn(c, jobs);
        c->inputMutex.unlock();
    }
    std::lock_guard out(c->outMutex);
    arm(*c);
}

// Arms C's socket for its next event (its output too while answers wait); outMutex held.
void DeviceService::arm(Connection& c) {
    if (c.closed) return;
    epoll_event e{};
    e.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT | (c.outAt < c.out.size() ? uint32_t{EPOLLOUT} : 0u);
    e.data.u64 = c.id;
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, c.fd.get(), &e);
}

void DeviceService::refuse(int fd, const std::string& frame) {
    (void)!::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// A client is taken only while a few descriptors stay free beside it, for
// the service's own needs (a pipe among them).
bool DeviceService::descriptorsToSpare() const {
    if (!reserve_) return false;
    platform::UniqueFd first(::fcntl(reserve_.get(), F_DUPFD_CLOEXEC, 0));
    platform::UniqueFd second(::fcntl(reserve_.get(), F_DUPFD_CLOEXEC, 0));
    return first && second;
}

void DeviceService::acceptAll() {
    for (;;) {
        platform::UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if ((errno == EMFILE || errno == ENFILE) && reserve_) {
                // The reserve makes room to tell this one why, and to go on.
                reserve_.reset();
                platform::UniqueFd spare(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
                if (spare) refuse(spare.get(), noDescriptor_);
                spare.reset();
                reserve_ = platform::UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
                continue;
            }
            if (errno == EMFILE || errno == ENFILE) {
                // Not even the reserve: the clients wait in the backlog until a
                // descriptor is free (a drop or the next sweep listens again).
                reserve_ = platform::UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
                if (!reserve_) pauseListener(true);
            }
            return;  // none waiting (or none can be taken now)
        }
        if (!descriptorsToSpare()) {
            refuse(fd.get(), noDescriptor_);
            continue;
        }
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (connections_.size() >= limits_.clients) {
            refuse(fd.get(), refusal("the device service serves at most " + std::to_string(limits_.clients) + " clients"));
            continue;
        }
        try {
            const uint64_t id = nextConnection_++;
            auto c = std::make_shared<Connection>(std::move(fd), id);
            c->frameSince = clock_.now();
            epoll_event e{};
            e.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
            e.data.u64 = id;
            if (::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, c->fd.get(), &e) != 0) {
                refuse(c->fd.get(), refusal(std::string("the device service cannot take another client: ") + std::strerror(errno)));
                continue;
            }
            connections_.emplace(id, std::move(c));
        } catch (const std::bad_alloc&) {
            if (fd) refuse(fd.get(), noMemory_);
        }
    }
}

void DeviceService::drop(const ConnectionPtr& c) {
    {
        std::lock_guard lock(mutex_);
        if (connections_.erase(c->id) == 0) return;
        c->greeted = false;
    }
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, c->fd.get(), nullptr);
    c->close();
    pauseListener(false);
}

void DeviceService::pauseListener(bool pause) {
    {
        std::lock_guard lock(mutex_);
        if (listenerPaused_ == pause || !epoll_) return;
        listenerPaused_ = pause;
    }
    armListener();
}

void DeviceService::sweep() {
    const auto now = clock_.now();
    nextSweep_ = now + std::max<std::chrono::nanoseconds>(limits_.frameDeadline / 4, std::chrono::milliseconds(1));
    std::vector<ConnectionPtr> late;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, c] : connections_) {
            if (!c->inputMutex.try_lock()) continue;  // being read now
            if (c->frameBegun && now - c->frameSince >= limits_.frameDeadline) late.push_back(c);
            c->inputMutex.unlock();
        }
    }
    for (auto& c : late) drop(c);
    pauseListener(false);
}

void DeviceService::takeIn(const ConnectionPtr& c, std::vector<Job>& jobs) {
    static thread_local std::array<char, 1 << 16> chunk;
    const size_t jobsBefore = jobs.size();
    const bool helloBefore = c->helloDone;
    size_t taken = 0;
    while (taken < kMostReadPerTurn) {
        const ssize_t got = ::recv(c->fd.get(), chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (got <= 0) return drop(c);  // gone, or shut down by the service
        if (c->inAt == c->in.size()) c->in.clear(), c->inAt = 0;
        c->in.append(chunk.data(), static_cast<size_t>(got));
        taken += static_cast<size_t>(got);
        for (;;) {
            const auto more = takeFrame(c, jobs);
            if (!more) return drop(c);
            if (!*more) break;
        }
        // A short read took all there was: no second read to hear so (the
        // socket, armed again, tells of what comes next).
        if (static_cast<size_t>(got) < chunk.size()) break;
    }
    if (c->inAt > 0) c->in.erase(0, c->inAt), c->inAt = 0;
    // The deadline is a frame's: one left unfinished behind a frame that was
    // finished in this turn began in it.
    const bool unfinished = !c->in.empty() || !c->helloDone;
    const bool finishedOne = jobs.size() != jobsBefore || c->helloDone != helloBefore;
    if (unfinished && (!c->frameBegun || finishedOne)) c->frameSince = clock_.now();
    c->frameBegun = unfinished;
}

// Whether a whole frame was taken (true), is still coming (false) or breaks
// the protocol (nothing).
std::optional<bool> DeviceService::takeFrame(const ConnectionPtr& c, std::vector<Job>& jobs) {
    const size_t available = c->in.size() - c->inAt;
    const char* at = c->in.data() + c->inAt;
    if (!c->header) {
        if (available < 4) return false;
        const size_t length = size_t{uint8_t(at[0])} | size_t{uint8_t(at[1])} << 8 | size_t{uint8_t(at[2])} << 16 |
                              size_t{uint8_t(at[3])} << 24;
        if (length > dev::kMaxDeviceServiceFrame) return std::nullopt;
        if (available < 4 + length) return false;
        auto header = dev::parseHeader({at + 4, length});
        if (!header) return std::nullopt;
        const auto bytes = dev::frameBytes(*header);
        if (!bytes) return std::nullopt;
        c->header = std::move(*header);
        c->headerLength = length;
        c->bytes = *bytes;
    }
    const size_t whole = 4 + c->headerLength + c->bytes;
    if (available < whole) return false;
    Job job{c, std::move(*c->header), {}};
    job.bytes.assign(at + 4 + c->headerLength, at + whole);
    c->header.reset();
    c->inAt += whole;

    const std::string op = textOf(job.header, "op");
    if (!c->helloDone) {
        if (op != "hello") return std::nullopt;
        const auto protocol = job.header.find("protocol");
        if (protocol == job.header.end() || *protocol != dev::kDeviceServiceProtocol) {
            const std::string theirs = protocol == job.header.end() ? "nothing" : protocol->dump();
            send(c, refusal(std::string("this device service speaks ") + dev::kDeviceServiceProtocol + ", not " + theirs));
            return std::nullopt;
        }
        c->helloDone = true;
        // Under the mutex, so no arrival is told before the hello or lost after it.
        std::lock_guard lock(mutex_);
        nlohmann::json targets = nlohmann::json::array();
        for (const auto& t : registry_.targets()) targets.push_back(dev::targetToJson(t));
        send(c, dev::encodeFrame({{"op", "hello"}, {"protocol", dev::kDeviceServiceProtocol}, {"targets", targets}}));
        c->greeted = true;
        return true;
    }
    if ((op != "passThrough" && op != "control") || !dev::countMember(job.header, "tag", UINT64_MAX)) return std::nullopt;
    jobs.push_back(std::move(job));
    return true;
}

void DeviceService::send(const ConnectionPtr& c, std::string frame) {
    std::lock_guard lock(c->outMutex);
    if (c->closed) return;
    if (c->outAt == c->out.size()) {
        size_t done = 0;
        while (done < frame.size()) {
            const ssize_t sent = ::send(c->fd.get(), frame.data() + done, frame.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (sent <= 0) return c->closeLocked();
            done += static_cast<size_t>(sent);
        }
        if (done == frame.size()) return;
        c->out.assign(frame, done);
        c->outAt = 0;
    } else {
        if (c->out.size() - c->outAt + frame.size() > kMaxBacklog) return c->closeLocked();
        c->out += frame;
    }
    arm(*c);
}

void DeviceService::flush(const ConnectionPtr& c) {
    std::lock_guard lock(c->outMutex);
    if (c->closed) return;
    while (c->outAt < c->out.size()) {
        const ssize_t sent = ::send(c->fd.get(), c->out.data() + c->outAt, c->out.size() - c->outAt,
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (sent <= 0) return c->closeLocked();
        c->outAt += static_cast<size_t>(sent);
    }
    c->out.clear();
    c->outAt = 0;
}

void DeviceService::runCommand(Job& job) {
    const nlohmann::json& request = job.header;
    std::string frame;
    try {
        if (request.at("op") == "control") {
            nlohmann::json answer{{"tag", request.at("tag")}};
            nlohmann::json asked = request;
            asked.erase("op");
            asked.erase("tag");
            nlohmann::json reply = control_ ? control_(asked) : nlohmann::json{{"error", "no control here"}};
            for (auto& [k, v] : reply.items()) answer[k] = v;
            answer["op"] = "control";
            answer.erase("bytes");
            frame = dev::encodeFrame(std::move(answer));
        } else {
            const auto direction = dev::directionFromName(request.at("direction").get<std::string>());
            const size_t cdbLength = required(request, "cdbLength", std::min(kMostCdb, job.bytes.size()));
            const std::span<uint8_t> cdb = std::span(job.bytes).first(cdbLength);
            std::span<uint8_t> data = std::span(job.bytes).subspan(cdbLength);
            std::vector<uint8_t> read;
            if (direction == dev::DataDirection::FromDevice) {
                // Bounded before anything is allocated for it.
                read.resize(required(request, "length", dev::kMaxDeviceServiceTransfer));
                data = read;
            }
            if (direction != dev::DataDirection::ToDevice && job.bytes.size() != cdbLength) throw ProtocolError{};
            if (data.size() > dev::kMaxDeviceServiceTransfer) throw ProtocolError{};
            std::array<uint8_t, kMostSense> senseRoom{};
            const std::span<uint8_t> sense = std::span(senseRoom).first(optional(request, "senseLength", kMostSense));
            const auto timeout = static_cast<uint32_t>(optional(request, "timeout", UINT32_MAX));
            const uint64_t target = required(request, "target", UINT64_MAX);
            const uint64_t path = required(request, "path", UINT64_MAX);
            dev::PassThroughRequest r{cdb, direction, data, sense, timeout};
            const auto result = registry_.passThrough(target, path, r);
            const size_t back = direction == dev::DataDirection::FromDevice ? std::min(result.transferred, data.size()) : 0;
            const size_t senseBack = std::min(result.senseLength, sense.size());
            frame = dev::FlatHeader()
                        .count("tag", required(request, "tag", UINT64_MAX))
                        .name("op", "result")
                        .name("status", dev::statusName(result.status))
                        .count("scsiStatus", result.scsiStatus)
                        .count("transferred", result.transferred)
                        .count("senseLength", senseBack)
                        .frame(data.first(back), sense.first(senseBack));
        }
    } catch (const std::exception&) {
        job.connection->close();  // not the protocol: that client is done
        return;
    } catch (const ProtocolError&) {
        job.connection->close();
        return;
    }
    send(job.connection, std::move(frame));
}

}  // namespace testing_support
