// Local message ports: named request/reply channels between processes of one
// machine.
//
// A port is a Unix-domain stream socket bound to its name in the abstract
// namespace (no file on disk; the name disappears with the process that serves
// it). One request is one connection: the client writes the message and shuts
// its sending side, the server answers with one message and closes. The server
// learns each caller's process id, user and group from the socket itself, so a
// caller cannot pass itself off as another process.
//
// The same code serves both ends: MessagePortServer for the side that owns a
// name, sendPortRequest() for the side that talks to it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Who sent a request, as the kernel saw it when the caller connected.
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The longest port name a socket address can carry.
inline constexpr std::size_t kMaxPortNameLength = 107;

// The largest message either side accepts; anything longer is refused.
inline constexpr std::size_t kMaxPortMessageSize = 1 << 20;

// The lock port identifier shared by the USB command lock service and every
// lock client: $CORVANE_LOCK_PORT_ID when set and not empty, else
// "com.corvane.corvaneutility".
std::string lockPortIdentifier();

// The USB command lock's port name: the lock port identifier followed by
// ".USBFilterPort".
std::string usbLockPortName();

// Who serves the port NAME now, as the kernel saw that process when it began
// serving; nothing when nobody does.
std::optional<PeerCredentials> portServer(const std::string& name);

// Serves one port name on the thread that calls run(). Up to
// kMaxPendingRequests callers may be sending their requests at once, each
// within the request time-out, so a caller that connects and sends nothing
// holds up nobody; handlers run one at a time, in the order the requests
// are complete.
class MessagePortServer {
public:
    // Gives the reply to one request. Returning nothing closes the connection
    // without a reply (the caller sees "no reply").
    using Handler =
        std::function<std::optional<std::string>(const std::string& request, const PeerCredentials& peer)>;

    // Binds NAME. Gives nothing, with the reason in *ERROR when asked, when
    // the name is too long, already served by another port (the reason then
    // names the serving process and its user), or the socket cannot be made.
    static std::unique_ptr<MessagePortServer> create(const std::string& name, Handler handler,
                                                     std::string* error = nullptr);

    ~MessagePortServer();
    MessagePortServer(const MessagePortServer&) = delete;
    MessagePortServer& operator=(const MessagePortServer&) = delete;

    // Serves requests until stop() is called (from any thread).
    void run();

    // Makes run() return after the request in hand, if any. Safe from any
    // thread and from a signal handler.
    void stop();

    const std::string& name() const { return name_; }

    // How long one caller may take to send its whole request before the
    // server drops it (and how long its reply may take to leave). Ten
    // seconds unless changed.
    void setRequestTimeout(std::chrono::milliseconds timeout) { requestTimeout_ = timeout; }

    // The largest request accepted; a caller that sends more is dropped.
    // kMaxPortMessageSize unless changed.
    void setMaxRequestSize(std::size_t bytes) { maxRequestSize_ = bytes; }

    static constexpr std::size_t kMaxPendingRequests = 64;

    // Callers for whom ACCEPT gives false are dropped as soon as they
    // connect, before their request is read. Set it before run().
    void setPeerFilter(std::function<bool(const PeerCredentials&)> accept) { accept_ = std::move(accept); }

private:
    struct Pending;
    MessagePortServer(std::string name, Handler handler, int listenFd, int wakeFd);
    void admit(std::vector<Pending>& pending);
    // Reads what the caller has sent; true when it is done with (answered or dropped).
    bool readFrom(Pending& caller);

    std::string name_;
    Handler handler_;
    std::function<bool(const PeerCredentials&)> accept_;
    int listenFd_;
    int wakeFd_;  // eventfd: written by stop()
    std::chrono::milliseconds requestTimeout_{10000};
    std::size_t maxRequestSize_ = kMaxPortMessageSize;
};

// The outcome of one request sent to a port.
struct PortReply {
    enum class Status {
        Reply,       // the server answered; `data` holds its message
        NoPort,      // nobody serves the name
        SendFailed,  // the request could not be sent in time
        NoReply,     // the server closed without answering, or not in time
        Untrusted,   // the name is served by a process of another user (not root): nothing was sent
    };
    Status status = Status::NoReply;
    std::string data;
    std::string error;  // the reason, for every status but Reply
};

// Sends DATA to the port NAME and waits for its reply: at most SEND_TIMEOUT
// to connect and send, then at most RECEIVE_TIMEOUT for the reply. Only a
// server run by root or by this process's own user is talked to: any user
// can take a free name first.
PortReply sendPortRequest(const std::string& name, const std::string& data,
                          std::chrono::milliseconds sendTimeout, std::chrono::milliseconds receiveTimeout);

}  // namespace platform
