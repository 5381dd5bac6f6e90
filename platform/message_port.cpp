/*
 * Carries one request and one reply per connection over Unix-domain stream sockets with abstract
 * names. On the server, create() binds and listens, then run() polls on one thread: admit() takes
 * callers in and readFrom() gathers their bytes until their stream ends, then calls the handler
 * and writes its reply. The client connects, checks who serves the name, writes, shuts its sending
 * side and reads to the end. That shutdown is what marks a request as complete, since no length is
 * sent. Time limits are deadlines on the steady clock, so setting the wall clock does not disturb
 * them.
 */
#include "platform/message_port.h"

#include "platform/errno_text.h"
#include "platform/files/unique_fd.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The abstract-namespace address of NAME (a leading NUL, then the name, no
// terminator) and its length.
socklen_t portAddress(const std::string& name, sockaddr_un& addr) {
    // NAME must already be checked against kMaxPortNameLength: with the leading NUL, 107 bytes
    // fill the 108 of sun_path exactly.
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    // An abstract name ends where this length says, so counting the zero padding would make it
    // part of the name. For "abc" the length is the offset of sun_path plus 4.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Sets a send or receive time-out of at least one millisecond (zero would
// mean "wait for ever").
void setSocketTimeout(int fd, int option, milliseconds timeout) {
    // Callers test the deadline first, but it can pass between that test and this call.
    if (timeout < milliseconds(1)) timeout = milliseconds(1);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// Fractions are cut off towards zero, so 0.9 ms left gives 0, which writeAll() and readToEnd()
// take as expired.
milliseconds remaining(Clock::time_point deadline) {
    return std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
}

// Writes all of DATA before DEADLINE. Empty on success, else the reason.
std::string writeAll(int fd, const std::string& data, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < data.size()) {
        if (remaining(deadline) <= milliseconds(0)) return "timed out while sending";
        // Set anew each round to what is left, so a slow reader that takes many small pieces
        // cannot stretch the total.
        setSocketTimeout(fd, SO_SNDTIMEO, remaining(deadline));
        // MSG_NOSIGNAL turns a closed far end into an EPIPE error; the SIGPIPE sent otherwise ends
        // the process by default.
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return "timed out while sending";
            return errnoText("send");
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// Reads until the other side shuts its sending side, before DEADLINE and
// within kMaxPortMessageSize. Empty on success, else the reason.
std::string readToEnd(int fd, std::string& out, Clock::time_point deadline) {
    char buf[4096];
    for (;;) {
        if (remaining(deadline) <= milliseconds(0)) return "timed out while receiving";
        setSocketTimeout(fd, SO_RCVTIMEO, remaining(deadline));
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0) return {};
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return "timed out while receiving";
            return errnoText("recv");
        }
        // Tested before appending, so exactly 1048576 bytes in all still pass and one more is
        // refused.
        if (out.size() + static_cast<std::size_t>(n) > kMaxPortMessageSize) return "message too large";
        out.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

std::string lockPortIdentifier() {
    const char* id = std::getenv("CORVANE_LOCK_PORT_ID");
    return id && *id ? std::string(id) : std::string("com.corvane.corvaneutility");
}

std::string usbLockPortName() { return lockPortIdentifier() + ".USBFilterPort"; }

// The credentials of the process at the other end of the connected FD.
static std::optional<PeerCredentials> peerOf(int fd) {
    ucred cred{};
    socklen_t credLen = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &credLen) != 0) return std::nullopt;
    return PeerCredentials{cred.pid, cred.uid, cred.gid};
}

// Connects just to read the credentials and closes without sending, which a MessagePortServer can
// see as an empty request.
std::optional<PeerCredentials> portServer(const std::string& name) {
    if (name.empty() || name.size() > kMaxPortNameLength) return std::nullopt;
    UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!sock) return std::nullopt;
    sockaddr_un addr;
    socklen_t len = portAddress(name, addr);
    while (::connect(sock.get(), reinterpret_cast<sockaddr*>(&addr), len) != 0)
        if (errno != EINTR) return std::nullopt;
    return peerOf(sock.get());
}

std::unique_ptr<MessagePortServer> MessagePortServer::create(const std::string& name, Handler handler,
                                                             std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<MessagePortServer> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (name.empty() || name.size() > kMaxPortNameLength)
        return fail("port name must be 1 to " + std::to_string(kMaxPortNameLength) + " bytes long");
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener) return fail(errnoText("socket"));
    sockaddr_un addr;
    socklen_t len = portAddress(name, addr);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        if (errno != EADDRINUSE) return fail(errnoText("bind"));
        std::string why = "port " + name + " is already served by another process";
        // The holder may have left, or not be listening yet, by the time of this lookup; the
        // reason then goes without its details.
        if (auto holder = portServer(name))
            why += " (process " + std::to_string(holder->pid) + " of user " + std::to_string(holder->uid) + ")";
        return fail(why);
    }
    if (::listen(listener.get(), 64) != 0) return fail(errnoText("listen"));
    // Non-blocking, so the write in stop() cannot hang inside a signal handler.
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) return fail(errnoText("eventfd"));
    return std::unique_ptr<MessagePortServer>(
        new MessagePortServer(name, std::move(handler), listener.release(), wake.release()));
}

MessagePortServer::MessagePortServer(std::string name, Handler handler, int listenFd, int wakeFd)
    : name_(std::move(name)), handler_(std::move(handler)), listenFd_(listenFd), wakeFd_(wakeFd) {}

// run() must have returned and no stop() may follow, as both use these descriptor numbers, which
// the system can give to another file once closed.
MessagePortServer::~MessagePortServer() {
    ::close(listenFd_);
    ::close(wakeFd_);
}

void MessagePortServer::stop() {
    // run() does not read the counter back, so the eventfd stays readable: a stop() made before
    // run() still makes it return at once.
    std::uint64_t one = 1;
    ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
    (void)ignored;
}

// A caller that has connected and is sending its request.
struct MessagePortServer::Pending {
    UniqueFd fd;
    PeerCredentials peer;
    std::string request;
    // Set once by admit(); bytes that arrive later do not extend it.
    Clock::time_point deadline;
};

void MessagePortServer::run() {
    std::vector<Pending> pending;
    std::vector<pollfd> fds;
    for (;;) {
        // Slot 0 is the eventfd, slot 1 the listener, and slot i + 2 belongs to pending[i]. With
        // 64 callers pending the listener is polled for no events, so new connections wait in its
        // backlog.
        fds.assign({{wakeFd_, POLLIN, 0}, {listenFd_, short(pending.size() < kMaxPendingRequests ? POLLIN : 0), 0}});
        int timeout = -1;
        for (const Pending& p : pending) {
            fds.push_back({p.fd.get(), POLLIN, 0});
            // One is added to make up for the fraction cut off: with 2.7 ms left poll() waits 3 ms
            // instead of waking early and spinning. The nearest deadline wins, and with no callers
            // -1 waits without limit.
            const auto left = std::max<milliseconds::rep>(0, remaining(p.deadline).count() + 1);
            timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested first, so a stop drops the callers still pending, unanswered, as they go out of
        // scope.
        if (fds[0].revents & POLLIN) return;
        // Callers with something to read first, then those past their time.
        std::vector<Pending> still;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const bool ready = fds[i + 2].revents != 0;
            // Reading comes before the deadline test, so a request that is already complete is
            // answered even if a slow handler used up its caller's time.
            if (ready && readFrom(pending[i])) continue;
            if (Clock::now() >= pending[i].deadline) continue;  // dropped: too slow
            still.push_back(std::move(pending[i]));
        }
        pending = std::move(still);
        // Comes last because the slots in fds match the old list; a caller admitted here is polled
        // in the next round.
        if (fds[1].revents & POLLIN) admit(pending);
    }
}

void MessagePortServer::admit(std::vector<Pending>& pending) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    UniqueFd conn(fd);
    auto peer = peerOf(fd);
    // Returning closes conn. With no filter set, each caller whose credentials can be read is let
    // in.
    if (!peer || (accept_ && !accept_(*peer))) return;
    pending.push_back(Pending{std::move(conn), *peer, {}, Clock::now() + requestTimeout_});
}

bool MessagePortServer::readFrom(Pending& caller) {
    char buf[4096];
    for (;;) {
        // The socket itself is blocking; MSG_DONTWAIT ends the loop when nothing more has come
        // yet, and false keeps the caller in the poll set.
        ssize_t n = ::recv(caller.fd.get(), buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        if (n < 0) return true;
        if (n == 0) break;
        if (caller.request.size() + static_cast<std::size_t>(n) > maxRequestSize_) return true;
        caller.request.append(buf, static_cast<std::size_t>(n));
    }
    // The caller's stream has ended, so the request is whole, though it may be empty.
    std::optional<std::string> reply = handler_(caller.request, caller.peer);
    // This runs on the thread of run(), so other callers wait meanwhile. The result is not needed,
    // as the connection is closed either way.
    if (reply) writeAll(caller.fd.get(), *reply, Clock::now() + requestTimeout_);
    return true;
}

PortReply sendPortRequest(const std::string& name, const std::string& data, milliseconds sendTimeout,
                          milliseconds receiveTimeout) {
    PortReply out;
    auto fail = [&](PortReply::Status status, std::string why) {
        out.status = status;
        out.error = std::move(why);
        return out;
    };
    if (name.empty() || name.size() > kMaxPortNameLength)
        return fail(PortReply::Status::NoPort, "no port can have the name " + name);
    if (data.size() > kMaxPortMessageSize) return fail(PortReply::Status::SendFailed, "message too large");

    UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!sock) return fail(PortReply::Status::SendFailed, errnoText("socket"));
    // Taken before connecting, so both steps share the limit: if connecting uses 300 of 1000 ms,
    // 700 remain for writeAll().
    const auto sendDeadline = Clock::now() + sendTimeout;
    // This also bounds connect(), which waits while the server's backlog is full and then fails
    // with EAGAIN.
    setSocketTimeout(sock.get(), SO_SNDTIMEO, sendTimeout);
    sockaddr_un addr;
    socklen_t len = portAddress(name, addr);
    while (::connect(sock.get(), reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        if (errno == EINTR) continue;
        if (errno == ECONNREFUSED || errno == ENOENT)
            return fail(PortReply::Status::NoPort, "no process serves port " + name);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return fail(PortReply::Status::SendFailed, "timed out while connecting");
        return fail(PortReply::Status::SendFailed, errnoText("connect"));
    }
    // Has to stand between connect(), which makes the credentials available, and writeAll(), which
    // gives the data away.
    auto server = peerOf(sock.get());
    if (!server) return fail(PortReply::Status::SendFailed, errnoText("who serves " + name));
    if (server->uid != 0 && server->uid != ::geteuid())
        return fail(PortReply::Status::Untrusted, "port " + name + " is served by process " +
                                                       std::to_string(server->pid) + " of user " +
                                                       std::to_string(server->uid) + ", not by root or this user");
    if (auto why = writeAll(sock.get(), data, sendDeadline); !why.empty())
        return fail(PortReply::Status::SendFailed, why);
    ::shutdown(sock.get(), SHUT_WR);

    // The receive time starts now, however long sending took. On failure out.data can hold the
    // part that arrived; only the status Reply marks it as whole.
    if (auto why = readToEnd(sock.get(), out.data, Clock::now() + receiveTimeout); !why.empty())
        return fail(PortReply::Status::NoReply, why);
    // An empty reply and no reply look the same here, so a handler must send at least one byte to
    // be heard.
    if (out.data.empty()) return fail(PortReply::Status::NoReply, "the port closed without a reply");
    out.status = PortReply::Status::Reply;
    return out;
}

}  // namespace platform
