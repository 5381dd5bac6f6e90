// Which TCP ports have a listening socket, asked of the kernel.
//
// Reads /proc/net/tcp and /proc/net/tcp6 of the caller's network namespace.
// Unlike parsing a tool's output, this sees every user's listeners and never
// mistakes a process id or an address for a port.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace platform {

// The local ports of all TCP sockets in the listening state, over IPv4 and
// IPv6. None when neither table can be read.
std::optional<std::set<int>> listeningTcpPorts();

// True when some TCP socket listens on PORT (any local address). A system
// whose tables cannot be read reports no listener.
bool isTcpPortListening(int port);

// The listening ports from the text of one /proc/net/tcp or tcp6 table.
std::set<int> parseListeningPorts(const std::string& table);

}  // namespace platform
