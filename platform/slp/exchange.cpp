#include "exchange.h"

#include "properties.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

namespace slp {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kMulticastGroup = "239.255.255.253";

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

uint16_t slpPort() {
    long port = propertyNumber("net.slp.port", 427);
    return port > 0 && port < 65536 ? static_cast<uint16_t>(port) : 427;
}

sockaddr_in endpoint(const std::string& address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    return a;
}

// Milliseconds from now to UNTIL, rounded up so a wait never ends early.
int millisecondsUntil(const Timing& timing, Clock::time_point until) {
    auto left = until - timing.now();
    if (left <= Clock::duration::zero()) return 0;
    auto ms = std::chrono::ceil<milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

// Waits until FD is ready for EVENTS or UNTIL has passed.
bool waitFor(const Timing& timing, int fd, short events, Clock::time_point until) {
    for (;;) {
        int ms = millisecondsUntil(timing, until);
        pollfd p{fd, events, 0};
        int n = timing.poll(&p, 1, ms);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
        if (ms == 0) return false;
    }
}

bool sendAll(const Timing& timing, int fd, const std::vector<uint8_t>& bytes, Clock::time_point until) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(timing, fd, POLLOUT, until)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool readExactly(const Timing& timing, int fd, std::string& into, size_t want, Clock::time_point until) {
    while (into.size() < want) {
        char buf[8192];
        ssize_t n = ::recv(fd, buf, std::min(sizeof buf, want - into.size()), 0);
        if (n > 0) {
            into.append(buf, static_cast<size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(timing, fd, POLLIN, until)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The whole reply to REQUEST over TCP from the agent at ADDRESS, by UNTIL.
std::optional<wire::Reply> tcpExchange(const wire::Request& request, const std::string& address,
                                       const Timing& timing, Clock::time_point until) {
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s.valid()) return std::nullopt;
    sockaddr_in to = endpoint(address, slpPort());
    if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (errno != EINPROGRESS || !waitFor(timing, s.fd(), POLLOUT, until)) return std::nullopt;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return std::nullopt;
    }
    wire::Request unicast = request;
    unicast.multicast = false;
    unicast.previousResponders.clear();
    if (!sendAll(timing, s.fd(), wire::encode(unicast), until)) return std::nullopt;
    std::string bytes;
    if (!readExactly(timing, s.fd(), bytes, 5, until)) return std::nullopt;
    auto length = wire::announcedLength(bytes);
    if (!length || !readExactly(timing, s.fd(), bytes, *length, until)) return std::nullopt;
    auto reply = wire::decode(bytes, static_cast<wire::Function>(request.function + 1), request.xid);
    if (!reply || reply->overflow()) return std::nullopt;
    return reply;
}

// One datagram off FD: its bytes and sender, or nothing when none is waiting.
std::optional<std::pair<std::string, std::string>> receive(int fd) {
    static thread_local std::vector<char> buf(65536);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd, buf.data(), buf.size(), MSG_DONTWAIT | MSG_TRUNC,
                           reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0 || static_cast<size_t>(n) > buf.size() || from.sin_family != AF_INET) return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    return std::make_pair(std::string(buf.data(), static_cast<size_t>(n)), std::string(text));
}

int udpSocket() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The reply a datagram holds for REQUEST, the TCP repeat standing in for one
// that overflowed. Nothing for anything else.
std::optional<wire::Reply> readReply(const std::string& bytes, const std::string& from, const wire::Request& request,
                                     const Timing& timing, Clock::time_point tcpUntil) {
    auto reply = wire::decode(bytes, static_cast<wire::Function>(request.function + 1), request.xid);
    if (reply && reply->overflow()) reply = tcpExchange(request, from, timing, tcpUntil);
    return reply;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ',';
        out += item;
    }
    return out;
}

}  // namespace

Timing Timing::system() {
    return Timing{[] { return Clock::now(); }, [](pollfd* fds, nfds_t n, int ms) { return ::poll(fds, n, ms); }};
}

bool isDottedIPv4(const char* text) {
    in_addr a{};
    return text && inet_pton(AF_INET, text, &a) == 1;
}

std::vector<std::string> multicastInterfaces() {
    std::vector<std::string> out;
    // "net.slp.interfaces" names the interfaces by their addresses: only
    // those are used, so a scan never reaches the rest of the network.
    if (const char* chosen = property("net.slp.interfaces"); chosen && *chosen) {
        std::string text = chosen;
        for (size_t start = 0; start <= text.size();) {
            size_t end = text.find(',', start);
            if (end == std::string::npos) end = text.size();
            std::string address = text.substr(start, end - start);
            address.erase(0, address.find_first_not_of(" \t"));
            address.erase(address.find_last_not_of(" \t") + 1);
            if (isDottedIPv4(address.c_str()) && std::find(out.begin(), out.end(), address) == out.end())
                out.push_back(address);
            start = end + 1;
        }
        // Addresses that name nothing usable leave a scan that sends nothing.
        if (out.empty()) out.emplace_back("none");
        return out;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_MULTICAST)) continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
    }
    freeifaddrs(list);
    return out;
}

Outcome multicastExchange(wire::Request request, const Timing& timing, const ResponseSink& sink) {
    Socket s(udpSocket());
    if (!s.valid()) return Outcome::NetworkError;
    int ttl = static_cast<int>(std::clamp(propertyNumber("net.slp.multicastTTL", 255), 0L, 255L));
    int loop = 1;
    setsockopt(s.fd(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    setsockopt(s.fd(), IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    // Without any multicast-capable interface, the routing table picks one.
    std::vector<std::string> interfaces = multicastInterfaces();
    if (interfaces.empty()) interfaces.emplace_back();
    const sockaddr_in group = endpoint(kMulticastGroup, slpPort());
    const size_t mtu = static_cast<size_t>(std::max(propertyNumber("net.slp.MTU", 1400), 0L));

    const milliseconds maxWait{propertyNumber("net.slp.multicastMaximumWait", 15000)};
    std::vector<milliseconds> rounds = propertyWaits("net.slp.multicastTimeouts");
    if (rounds.empty()) rounds.push_back(maxWait);
    const auto start = timing.now();
    const auto deadline = start + maxWait;
    // A reply that overflowed is fetched over TCP within the scan's waits,
    // but never with less than the first unicast wait; no fetch runs past
    // the scan's end by more than that wait.
    auto unicastWaits = propertyWaits("net.slp.unicastTimeouts");
    const milliseconds tcpFloor = unicastWaits.empty() ? milliseconds(500) : unicastWaits.front();
    const auto tcpEnd = deadline + tcpFloor;

    request.multicast = true;
    std::vector<std::string> responders;
    std::set<std::string> answered;
    for (size_t round = 0; round < rounds.size(); ++round) {
        auto now = timing.now();
        if (now >= deadline) break;
        request.previousResponders = joined(responders);
        std::vector<uint8_t> bytes = wire::encode(request);
        if (bytes.size() > mtu) break;
        bool sent = false;
        for (const auto& address : interfaces) {
            if (!address.empty()) {
                in_addr via{};
                if (inet_pton(AF_INET, address.c_str(), &via) != 1) continue;
                if (setsockopt(s.fd(), IPPROTO_IP, IP_MULTICAST_IF, &via, sizeof via) != 0) continue;
            }
            if (::sendto(s.fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&group),
                         sizeof group) == static_cast<ssize_t>(bytes.size()))
                sent = true;
        }
        if (!sent && round == 0) return Outcome::NetworkError;

        const auto roundEnd = std::min(now + rounds[round], deadline);
        bool fresh = false;
        while (waitFor(timing, s.fd(), POLLIN, roundEnd)) {
            while (auto datagram = receive(s.fd())) {
                const auto& [data, from] = *datagram;
                if (answered.count(from)) continue;  // a repeat, a late one already counted, a failed fetch
                auto reply = wire::decode(data, static_cast<wire::Function>(request.function + 1), request.xid);
                if (reply && reply->overflow()) {
                    // Fetched over TCP once, whatever comes of it.
                    answered.insert(from);
                    auto tcpUntil = std::min(std::max(deadline, timing.now() + tcpFloor), tcpEnd);
                    reply = tcpExchange(request, from, timing, tcpUntil);
                }
                if (!reply) continue;
                answered.insert(from);
                responders.push_back(from);
                fresh = true;
                if (reply->error == 0 && !sink(Response{from, std::move(*reply)})) return Outcome::Stopped;
            }
        }
        if (round > 0 && !fresh) break;
    }
    return Outcome::Done;
}

Outcome unicastExchange(wire::Request request, const std::string& address, const Timing& timing,
                        const ResponseSink& sink) {
    const milliseconds maxWait{propertyNumber("net.slp.unicastMaximumWait", 15000)};
    const auto deadline = timing.now() + maxWait;
    request.multicast = false;
    request.previousResponders.clear();
    std::vector<uint8_t> bytes = wire::encode(request);
    if (bytes.size() > static_cast<size_t>(std::max(propertyNumber("net.slp.MTU", 1400), 0L))) {
        auto reply = tcpExchange(request, address, timing, deadline);
        if (!reply) return Outcome::TimedOut;
        return sink(Response{address, std::move(*reply)}) ? Outcome::Done : Outcome::Stopped;
    }

    Socket s(udpSocket());
    if (!s.valid()) return Outcome::NetworkError;
    const sockaddr_in to = endpoint(address, slpPort());
    std::vector<milliseconds> waits = propertyWaits("net.slp.unicastTimeouts");
    if (waits.empty()) waits.push_back(maxWait);
    for (milliseconds wait : waits) {
        auto now = timing.now();
        if (now >= deadline) break;
        if (::sendto(s.fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0 &&
            errno != ECONNREFUSED)
            return Outcome::NetworkError;
        const auto retryAt = std::min(now + wait, deadline);
        while (waitFor(timing, s.fd(), POLLIN, retryAt)) {
            while (auto datagram = receive(s.fd())) {
                const auto& [data, from] = *datagram;
                if (from != address) continue;
                auto reply = readReply(data, from, request, timing, deadline);
                if (!reply) continue;
                return sink(Response{from, std::move(*reply)}) ? Outcome::Done : Outcome::Stopped;
            }
        }
    }
    return Outcome::TimedOut;
}

}  // namespace slp
