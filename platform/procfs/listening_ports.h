// Which TCP ports have a listening socket, asked of the kernel.
//
// Asks the kernel's socket diagnostics over netlink for the listening sockets
// of the caller's network namespace, and reads /proc/net/tcp and tcp6 where
// netlink is refused. The netlink query returns the listeners alone, while the
// tables list every socket of the namespace, so it stays cheap where there are
// many. Unlike parsing a tool's output, both see every user's listeners and
// never mistake a process id or an address for a port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace platform {

// The local ports of all TCP sockets in the listening state, over IPv4 and
// IPv6. None when neither table can be read.
std::optional<std::set<int>> listeningTcpPorts();

// The same, from netlink socket diagnostics only; none when the kernel refuses
// the query (no NETLINK_SOCK_DIAG, or a sandbox that forbids it).
std::optional<std::set<int>> netlinkListeningTcpPorts();

// The same, from /proc/net/tcp and tcp6 only; none when neither can be read.
std::optional<std::set<int>> procListeningTcpPorts();

// True when some TCP socket listens on PORT (any local address). A system
// whose tables cannot be read reports no listener.
bool isTcpPortListening(int port);

// What one datagram of a netlink listener dump said: more to come, the end
// of the dump, or a refusal or malformed reply. Datagrams from any sender
// but the kernel (SENDERPORT != 0) are passed over; messages of another
// SEQUENCE are skipped. The listening ports of a good datagram go into PORTS.
enum class DiagReply { More, Done, Failed };
DiagReply readDiagReply(const char* data, std::size_t size, std::uint32_t senderPort, std::uint32_t sequence,
                        std::set<int>& ports);

// The listening ports from the text of one /proc/net/tcp or tcp6 table.
std::set<int> parseListeningPorts(const std::string& table);

}  // namespace platform
