#include "platform/procfs/listening_ports.h"

#include "platform/procfs/proc_file.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace platform {
namespace {

constexpr const char* kTables[] = {"/proc/net/tcp", "/proc/net/tcp6"};
constexpr const char* kListenState = "0A";  // TCP_LISTEN in the kernel's tables

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Sends one dump request for FAMILY's TCP listeners and adds the local ports of
// the replies to PORTS. False when the kernel refuses or the reply is malformed.
bool dumpListeners(int fd, unsigned char family, std::set<int>& ports) {
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = family;
    message.request.sdiag_family = family;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = 1u << TCP_LISTEN;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof message))
        return false;
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        sockaddr_nl sender{};
        iovec part{buffer, sizeof buffer};
        msghdr received{};
        received.msg_name = &sender;
        received.msg_namelen = sizeof sender;
        received.msg_iov = &part;
        received.msg_iovlen = 1;
        ssize_t got = ::recvmsg(fd, &received, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || (received.msg_flags & MSG_TRUNC)) return false;
        DiagReply reply = readDiagReply(buffer, static_cast<size_t>(got), sender.nl_pid, family, ports);
        if (reply != DiagReply::More) return reply == DiagReply::Done;
    }
}

// NLMSG_OK, with the sizes compared as the unsigned numbers they are.
bool messageFits(const nlmsghdr* h, int left) {
    return left >= static_cast<int>(sizeof(nlmsghdr)) && h->nlmsg_len >= sizeof(nlmsghdr) &&
           h->nlmsg_len <= static_cast<unsigned>(left);
}

}  // namespace

DiagReply readDiagReply(const char* data, size_t size, std::uint32_t senderPort, std::uint32_t sequence,
                        std::set<int>& ports) {
    // Only the kernel (port 0) answers; another process of the host that
    // sends to our port is not heard.
    if (senderPort != 0) return DiagReply::More;
    alignas(nlmsghdr) char copy[32768];
    if (size > sizeof copy) return DiagReply::Failed;
    std::memcpy(copy, data, size);
    int left = static_cast<int>(size);
    std::set<int> found;
    auto* h = reinterpret_cast<nlmsghdr*>(copy);
    for (; messageFits(h, left); h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_seq != sequence) continue;
        if (h->nlmsg_type == NLMSG_DONE) {
            ports.merge(found);
            return DiagReply::Done;
        }
        if (h->nlmsg_type == NLMSG_ERROR) return DiagReply::Failed;
        if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
        if (h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return DiagReply::Failed;
        const auto* diag = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        if (diag->idiag_state != TCP_LISTEN) continue;
        int port = ntohs(diag->id.idiag_sport);
        if (port > 0) found.insert(port);
    }
    // A message cut short inside the datagram: the dump cannot be trusted.
    if (left > 0) return DiagReply::Failed;
    ports.merge(found);
    return DiagReply::More;
}


// Each row: "sl local_address rem_address st ...", addresses as HEXADDR:HEXPORT.
std::set<int> parseListeningPorts(const std::string& table) {
    std::set<int> ports;
    std::istringstream rows(table);
    std::string row;
    std::getline(rows, row);  // the heading
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        std::string slot, local, remote, state;
        if (!(fields >> slot >> local >> remote >> state)) continue;
        if (state != kListenState) continue;
        auto colon = local.rfind(':');
        if (colon == std::string::npos) continue;
        try {
            std::size_t used = 0;
            unsigned long port = std::stoul(local.substr(colon + 1), &used, 16);
            if (used == local.size() - colon - 1 && port > 0 && port <= 65535)
                ports.insert(static_cast<int>(port));
        } catch (const std::exception&) {
        }
    }
    return ports;
}

std::optional<std::set<int>> netlinkListeningTcpPorts() {
    Descriptor fd{::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)};
    if (fd.fd < 0) return std::nullopt;
    std::set<int> ports;
    for (unsigned char family : {AF_INET, AF_INET6})
        if (!dumpListeners(fd.fd, family, ports)) return std::nullopt;
    return ports;
}

std::optional<std::set<int>> listeningTcpPorts() {
    if (auto ports = netlinkListeningTcpPorts()) return ports;
    return procListeningTcpPorts();
}

std::optional<std::set<int>> procListeningTcpPorts() {
    std::optional<std::set<int>> all;
    for (const char* path : kTables) {
        auto text = readProcFile(path);
        if (!text) continue;
        if (!all) all.emplace();
        all->merge(parseListeningPorts(*text));
    }
    return all;
}

bool isTcpPortListening(int port) {
    auto ports = listeningTcpPorts();
    return ports && ports->count(port) > 0;
}

}  // namespace platform
