// The port plan of the web stack: each server's range, the next candidate
// after a taken port, and the search for the first free port of a range.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// Tells whether a TCP port is free (no listener shows it).
using PortProbe = std::function<bool(int port)>;

struct PortRange {
    std::string_view service;  // "waitress", "websocket" or "nginx"
    int first;
    int last;  // inclusive; the next candidate after it is FIRST again
};

// The range of SERVICE; throws std::out_of_range for an unknown word.
const PortRange& portRange(std::string_view service);

// The candidate tried after PORT was found taken: PORT + 1 while PORT is
// below the top of the range, else the first port of the range.
int nextCandidate(const PortRange& range, int port);

// The first port of RANGE that PROBE finds free, none when all are taken.
std::optional<int> firstFreePort(const PortRange& range, const PortProbe& probe);

// PORT as a TCP port number, none for anything but 1 to 65535 in decimal.
std::optional<int> parsePort(std::string_view port);

}  // namespace quillon
